// SQL Server's column types through the real FreeTDS driver and the built program: each type
// an ERP column may have is taken by its field or refused with the field's kind message, and
// values at the edges (NULL, padding, the euro sign, text beyond CP1252, limits, datetime's
// 1/300 s) reach production as the field rules say.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/freetds/freetds_fixture.h"

namespace zv::test {
namespace {

using Rows = std::vector<std::string>;

// A key value put in one ERP table goes into every table that has its column, so that the
// queries' joins still find the row.
std::vector<std::string> TablesWith(const std::string& table, const std::string& column) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> keys = {
        {"ComPedCli", {"codemp", "codser", "codeje", "codped", "linped", "codart"}},
        {"LinPedCli", {"codemp", "codser", "codeje", "codped", "linped"}},
        {"cabpedcli", {"codemp", "codser", "codeje", "codped"}},
        {"articulos", {"codemp", "codart"}},
    };
    std::vector<std::string> tables;
    for (const auto& [other, columns] : keys) {
        if (other == table || std::ranges::find(columns, column) != columns.end())
            tables.push_back(other);
    }
    return tables;
}

struct ColumnCase {
    const char* name;
    const char* table;  // the ERP table whose column gets the SQL Server type
    const char* column;
    const char* type;          // as SQL Server declares it
    std::string value;         // a PostgreSQL literal; empty keeps the seeded value
    const char* target;        // the production table.column that receives it
    std::string stored = {};   // as production holds it, when the type is taken
    std::string refused = {};  // the cycle's error, when it is not
    const char* standIn = "";  // the stand-in column's own type, when the seeded one cannot hold it
    friend void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }
};

std::string Mismatch(const std::string& query, const std::string& field, const std::string& kind,
                     const std::string& actual) {
    return query + ": Type mismatch for field '" + field + "', expecting: " + kind +
           " actual: " + actual;
}

const ColumnCase kCases[] = {
    // 8-bit text in the ERP's CP1252 collation, and Unicode text.
    {"VarcharKey", "ComPedCli", "codart", "varchar(20)", "'A-1'", "lineaspedidos.idart", "A-1"},
    {"NvarcharKeyBeyondCp1252", "ComPedCli", "codart", "nvarchar(20)", "'Ł€😀'",
     "lineaspedidos.idart", "Ł€?"},
    {"NcharKeyPadded", "ComPedCli", "codart", "nchar(20)", "'ab'", "lineaspedidos.idart",
     "ab" + std::string(18, ' ')},
    {"CharKeyRefused", "ComPedCli", "codart", "char(20)", "", "", "",
     Mismatch("sqlpedpendientes", "codart", "WideString", "FixedChar")},
    {"NvarcharMaxKeyRefused", "ComPedCli", "codart", "nvarchar(max)", "", "", "",
     Mismatch("sqlpedpendientes", "codart", "WideString", "WideMemo")},
    {"VarcharMaxRemarkRefused", "LinPedCli", "ObsLin", "varchar(max)", "", "", "",
     Mismatch("sqlpedpendientes", "ObsLin", "WideString", "Memo")},
    {"NcharDescriptionRefused", "articulos", "desart", "nchar(50)", "", "", "",
     Mismatch("sqlpedpendientes", "desart", "String", "FixedWideChar")},
    {"CharPadded", "cabpedcli", "CpoEnvio", "char(10)", "'46'", "pedidos.codpostenvio",
     "46" + std::string(8, ' ')},
    {"EuroSignInVarchar", "cabpedcli", "nomcli", "varchar(50)", "'5 € Muñoz'", "pedidos.nomcliente",
     "5 € Muñoz"},
    {"LettersCp1252LacksInVarchar", "cabpedcli", "nomcli", "varchar(50)", "'Łódź 中'",
     "pedidos.nomcliente", "Lódz ?"},
    {"BytesCp1252LeavesUndefined", "cabpedcli", "nomcli", "varchar(50)",
     "E'a\\u0081\\u008d\\u008f\\u0090\\u009db'", "pedidos.nomcliente", "a?????b"},
    {"NvarcharInAnEightBitField", "cabpedcli", "nomcli", "nvarchar(50)", "'Łódź 中 €'",
     "pedidos.nomcliente", "Lódz ? €"},
    {"NvarcharRemarkBeyondCp1252", "LinPedCli", "ObsLin", "nvarchar(4000)", "'Ł€ 中 😀'",
     "lineaspedidos.observaciones", "Ł€ 中 ?"},
    {"GuidInAnEightBitField", "articulos", "desart", "uniqueidentifier",
     "'6f9619ff-8b86-d011-b42d-00c04fc964ff'", "articulos.descripcion",
     "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
    // Whole numbers.
    {"IntAtItsLowest", "ComPedCli", "codeje", "int", "-2147483648", "lineaspedidos.anyo",
     "-2147483648"},
    {"SmallintAtItsLowest", "ComPedCli", "codeje", "smallint", "-32768", "lineaspedidos.anyo",
     "-32768"},
    {"TinyintAtItsHighest", "ComPedCli", "codeje", "tinyint", "255", "lineaspedidos.anyo", "255"},
    {"IdentityInAnIntegerField", "ComPedCli", "codeje", "int identity", "", "lineaspedidos.anyo",
     "2026"},
    {"NineDigitDecimalInAnIntegerField", "ComPedCli", "codeje", "decimal(9,0)", "999999999",
     "lineaspedidos.anyo", "999999999"},
    {"BigintRefused", "ComPedCli", "codeje", "bigint", "", "", "",
     Mismatch("sqlpedpendientes", "codeje", "Integer", "LargeInt")},
    {"TenDigitDecimalRefusedAsInteger", "ComPedCli", "codeje", "decimal(10,0)", "", "", "",
     Mismatch("sqlpedpendientes", "codeje", "Integer", "BCD")},
    {"BitRefused", "ComPedCli", "codeje", "bit", "", "", "",
     Mismatch("sqlpedpendientes", "codeje", "Integer", "Boolean")},
    // Numbers with a fraction.
    {"FloatRoundedToTheLargestKey", "ComPedCli", "codped", "float", "2147483647.4",
     "lineaspedidos.idp", "2147483647"},
    {"TenDigitDecimalKey", "ComPedCli", "codped", "decimal(10,0)", "", "lineaspedidos.idp", "500"},
    {"IntKeyRefused", "ComPedCli", "codped", "int", "", "", "",
     Mismatch("sqlpedpendientes", "codped", "Float", "Integer")},
    {"NineDigitDecimalKeyRefused", "ComPedCli", "codped", "decimal(9,0)", "", "", "",
     Mismatch("sqlpedpendientes", "codped", "Float", "Integer")},
    {"IdentityKeyRefused", "ComPedCli", "codped", "int identity", "", "", "",
     Mismatch("sqlpedpendientes", "codped", "Float", "AutoInc")},
    // Production gets 15 significant digits, which is why the largest float is not among them.
    {"NearlyTheLargestFloat", "ComPedCli", "cantidad", "float", "1.79769313486231e308",
     "lineaspedidos.cantidad", "1.79769313486231e308"},
    {"RealAtItsHighest", "ComPedCli", "cantidad", "real", "3.4028234663852886e38",
     "lineaspedidos.cantidad", "3.40282346638529e38"},
    {"RealKeepsItsOwnPrecision", "ComPedCli", "cantidad", "real", "0.1", "lineaspedidos.cantidad",
     "0.100000001490116"},
    {"DecimalAtItsSmallestStep", "ComPedCli", "cantidad", "decimal(18,4)", "0.0001",
     "lineaspedidos.cantidad", "0.0001"},
    {"WideDecimal", "ComPedCli", "cantidad", "decimal(38,10)",
     "1234567890123456789012345678.0123456789", "lineaspedidos.cantidad", "1.23456789012346e27", "",
     "numeric(38,10)"},
    // Dates and times: datetime keeps 1/300 s, datetime2 and smalldatetime their own steps.
    {"DatetimeRoundsToTheNextDay", "cabpedcli", "fecped", "datetime", "'2021-06-21 23:59:59.9984'",
     "pedidos.fechapedido", "2021-06-22"},
    {"DatetimeKeepsTheDay", "cabpedcli", "fecped", "datetime", "'2021-06-21 23:59:59.998'",
     "pedidos.fechapedido", "2021-06-21"},
    {"DatetimeAtItsEarliest", "cabpedcli", "fecped", "datetime", "'1753-01-01'",
     "pedidos.fechapedido", "1753-01-01"},
    {"Datetime2KeepsTheDay", "cabpedcli", "fecped", "datetime2(7)", "'2021-06-21 23:59:59.9984'",
     "pedidos.fechapedido", "2021-06-21"},
    {"SmalldatetimeRoundsToTheNextDay", "cabpedcli", "fecped", "smalldatetime",
     "'2021-06-21 23:59:30'", "pedidos.fechapedido", "2021-06-22"},
    {"DateInADateTimeField", "cabpedcli", "fecped", "date", "'2021-06-21 23:59:59'",
     "pedidos.fechapedido", "2021-06-21"},
    {"TimeInADateTimeField", "cabpedcli", "fecped", "time(7)", "'2021-06-21 10:00'",
     "pedidos.fechapedido", "1899-12-30"},
    {"DatetimeInAnEightBitFieldRefused", "cabpedcli", "nomcli", "datetime", "'2021-06-21'", "", "",
     Mismatch("sqlcabpedidos", "nomcli", "String", "DateTime"), "timestamp"},
    {"VarcharInADateTimeFieldRefused", "cabpedcli", "fecped", "varchar(30)", "'2021-06-21'", "", "",
     Mismatch("sqlcabpedidos", "fecped", "DateTime", "String"), "varchar(30)"},
    // NULL in each type a non-key field takes: the kind's empty value.
    {"NullFloat", "ComPedCli", "numlin", "float", "NULL", "lineaspedidos.numlinea", "0"},
    {"NullReal", "ComPedCli", "numlin", "real", "NULL", "lineaspedidos.numlinea", "0"},
    {"NullDecimal", "ComPedCli", "numlin", "decimal(18,4)", "NULL", "lineaspedidos.numlinea", "0"},
    {"NullNumeric", "ComPedCli", "numlin", "numeric(10,0)", "NULL", "lineaspedidos.numlinea", "0"},
    {"NullChar", "articulos", "desart", "char(50)", "NULL", "articulos.descripcion", ""},
    {"NullVarchar", "articulos", "desart", "varchar(50)", "NULL", "articulos.descripcion", ""},
    {"NullNvarchar", "articulos", "desart", "nvarchar(50)", "NULL", "articulos.descripcion", ""},
    {"NullGuid", "articulos", "desart", "uniqueidentifier", "NULL", "articulos.descripcion", ""},
    {"NullNchar", "LinPedCli", "ObsLin", "nchar(10)", "NULL", "lineaspedidos.observaciones", ""},
    {"NullNvarcharRemark", "LinPedCli", "ObsLin", "nvarchar(4000)", "NULL",
     "lineaspedidos.observaciones", ""},
    {"NullDatetime", "cabpedcli", "fecped", "datetime", "NULL", "pedidos.fechapedido",
     "1899-12-30"},
    {"NullDatetime2", "cabpedcli", "fecped", "datetime2(7)", "NULL", "pedidos.fechapedido",
     "1899-12-30"},
    {"NullSmalldatetime", "cabpedcli", "fecped", "smalldatetime", "NULL", "pedidos.fechapedido",
     "1899-12-30"},
    {"NullDate", "cabpedcli", "fecped", "date", "NULL", "pedidos.fechapedido", "1899-12-30"},
    {"NullTime", "cabpedcli", "fecped", "time(7)", "NULL", "pedidos.fechapedido", "1899-12-30"},
};

class ColumnCaseTest : public FreeTdsTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(ColumnCaseTest, IsTakenByItsFieldOrRefusedWithItsKind) {
    const ColumnCase& c = GetParam();
    OneOrder();
    if (*c.standIn != '\0') {
        // The case's value comes next; the seeded one need not convert.
        erp.Run(std::string("ALTER TABLE ") + c.table + " ALTER COLUMN " + c.column + " TYPE " +
                c.standIn + " USING NULL");
    }
    if (!c.value.empty()) {
        for (const auto& table : TablesWith(c.table, c.column))
            erp.Run("UPDATE " + table + " SET " + c.column + " = " + c.value);
    }
    SqlServerType(c.table, c.column, c.type);
    auto run = RunCycles(1);

    if (!c.refused.empty()) {
        EXPECT_EQ(run.exitCode, 3) << run.err;
        EXPECT_NE(run.err.find("zovudevoziz: " + c.refused), std::string::npos) << run.err;
        EXPECT_EQ(Written(), Rows{});
        return;
    }
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string target = c.target;
    const auto dot = target.find('.');
    EXPECT_EQ(Query("select cast(`" + target.substr(dot + 1) + "` as char) from " +
                    target.substr(0, dot)),
              Rows{c.stored});
}

INSTANTIATE_TEST_SUITE_P(FreeTds, ColumnCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv::test
