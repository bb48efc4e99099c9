// ERP data as a real ERP holds it, odd values included, through the built program: each gives
// the documented value in production or a clear error naming its field, never a corrupt row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/sync_fixture.h"

namespace zv::test {
namespace {

using Rows = std::vector<std::string>;

std::string Pad(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size()), ' ');  // ASCII values only
    return text;
}

std::string Joined(const std::vector<std::string>& values) {
    std::string row;
    for (const auto& v : values)
        row += (row.empty() ? "" : "|") + v;
    return row;
}

// One pending line of order 500 with its article, remark and header.
class ErpDataTest : public SyncTest {
  protected:
    void OneOrder() {
        erp.Run("INSERT INTO articulos VALUES ('E1', 'ART', 'Descripcion')");
        erp.Run("INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 500, 1, 10, 'ART', 7, 0, 0)");
        erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 500, 1, 'Nota')");
        erp.Run(
            "INSERT INTO cabpedcli VALUES ('E1', 'A', 2026, 500, '2026-01-02 10:00', "
            "'2026-01-03', 'Cliente', 'Calle', '46001', 'Valencia', '46', 'Pedido')");
    }
    static std::vector<std::string> Line() {
        return {Pad("E1", 10),          Pad("A", 2), "2026", "500", "1", "10", "ART", "7",
                Pad("Descripcion", 50), "Nota"};
    }
    static std::vector<std::string> Header() {
        return {Pad("E1", 10),    Pad("A", 2),         "2026",       "500",
                "2026-01-02",     "2026-01-03",        "Cliente",    "Calle",
                Pad("46001", 10), Pad("Valencia", 30), Pad("46", 5), "Pedido"};
    }
};

// What NULL in one ERP column leads to.
struct NullCase {
    const char* table;
    const char* column;
    enum Effect { NoLine, NoHeader, LineValue, HeaderValue } effect;
    int index = -1;  // of the value in the snapshot or staging row
    const char* value = "";
    friend void PrintTo(const NullCase& c, std::ostream* os) { *os << c.table << '.' << c.column; }
};

class ErpNullTest : public ErpDataTest, public ::testing::WithParamInterface<NullCase> {};

TEST_P(ErpNullTest, GivesTheKindsEmptyValueOrLeavesTheRowToTheJoins) {
    const NullCase& c = GetParam();
    OneOrder();
    erp.Run(std::string("UPDATE ") + c.table + " SET " + c.column + " = NULL");
    auto run = RunCycles(1);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    auto line = Line();
    auto header = Header();
    if (c.effect == NullCase::LineValue)
        line[static_cast<std::size_t>(c.index)] = c.value;
    if (c.effect == NullCase::HeaderValue)
        header[static_cast<std::size_t>(c.index)] = c.value;
    // A line the inner joins drop leaves the cycle nothing to do; a header they drop leaves
    // its order out of the staging table and of `pedidos`, its lines copied all the same.
    const Rows lines = c.effect == NullCase::NoLine ? Rows{} : Rows{Joined(line)};
    const Rows headers = c.effect == NullCase::NoLine || c.effect == NullCase::NoHeader
                             ? Rows{}
                             : Rows{Joined(header)};
    const Rows articles =
        c.effect == NullCase::NoLine ? Rows{} : Rows{Joined({line[0], line[6], line[8], ""})};
    EXPECT_EQ(Table("pedidospendientes"), lines);
    EXPECT_EQ(Table("lineaspedidos"), lines);
    EXPECT_EQ(Table("pedidostmp"), headers);
    EXPECT_EQ(Table("pedidos"), headers);
    EXPECT_EQ(Table("articulos"), articles);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ErpNullTest,
    ::testing::Values(NullCase{"ComPedCli", "codemp", NullCase::NoLine},
                      NullCase{"ComPedCli", "codser", NullCase::NoLine},
                      NullCase{"ComPedCli", "codeje", NullCase::NoLine},
                      NullCase{"ComPedCli", "codped", NullCase::NoLine},
                      NullCase{"ComPedCli", "linped", NullCase::NoLine},
                      NullCase{"ComPedCli", "numlin", NullCase::LineValue, 5, "0"},
                      NullCase{"ComPedCli", "codart", NullCase::NoLine},
                      NullCase{"ComPedCli", "cantidad", NullCase::NoLine},
                      NullCase{"ComPedCli", "servidos", NullCase::NoLine},
                      NullCase{"ComPedCli", "anulados", NullCase::NoLine},
                      NullCase{"articulos", "codemp", NullCase::NoLine},
                      NullCase{"articulos", "codart", NullCase::NoLine},
                      NullCase{"articulos", "desart", NullCase::LineValue, 8, ""},
                      NullCase{"LinPedCli", "codemp", NullCase::NoLine},
                      NullCase{"LinPedCli", "codser", NullCase::NoLine},
                      NullCase{"LinPedCli", "codeje", NullCase::NoLine},
                      NullCase{"LinPedCli", "codped", NullCase::NoLine},
                      NullCase{"LinPedCli", "linped", NullCase::NoLine},
                      NullCase{"LinPedCli", "ObsLin", NullCase::LineValue, 9, ""},
                      NullCase{"cabpedcli", "codemp", NullCase::NoHeader},
                      NullCase{"cabpedcli", "codser", NullCase::NoHeader},
                      NullCase{"cabpedcli", "codeje", NullCase::NoHeader},
                      NullCase{"cabpedcli", "codped", NullCase::NoHeader},
                      NullCase{"cabpedcli", "fecped", NullCase::HeaderValue, 4, "1899-12-30"},
                      NullCase{"cabpedcli", "fecser", NullCase::HeaderValue, 5, "1899-12-30"},
                      NullCase{"cabpedcli", "nomcli", NullCase::HeaderValue, 6, ""},
                      NullCase{"cabpedcli", "DirEnvio", NullCase::HeaderValue, 7, ""},
                      NullCase{"cabpedcli", "CpoEnvio", NullCase::HeaderValue, 8, ""},
                      NullCase{"cabpedcli", "PobEnvio", NullCase::HeaderValue, 9, ""},
                      NullCase{"cabpedcli", "CodProvincia", NullCase::HeaderValue, 10, ""},
                      NullCase{"cabpedcli", "ObsPed", NullCase::HeaderValue, 11, ""}),
    [](const auto& info) { return std::string(info.param.table) + "_" + info.param.column; });

// One ERP value and where it ends up.
struct TextCase {
    const char* name;
    const char* column;  // ERP column: codart, desart, ObsLin, nomcli or ObsPed
    std::string value;   // a PostgreSQL literal
    const char* target;  // production table.column that receives it
    std::string stored;  // as the production table holds it
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

std::string Repeat(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

const TextCase kTexts[] = {
    {"quotes and backslashes in a key", "codart", "'A''B\\C\"D'", "lineaspedidos.idart",
     "A'B\\C\"D"},
    {"a key wider than its field", "codart", "'" + Repeat("k", 45) + "'", "lineaspedidos.idart",
     Repeat("k", 40)},
    {"a description at its width", "desart", "'" + Repeat("é", 50) + "'", "articulos.descripcion",
     Repeat("é", 50)},
    {"control characters", "ObsLin", "E'tab\\tnew\\nline\\r\\n'", "pedidospendientes.observaciones",
     "tab\tnew\nline\r\n"},
    {"letters the code page lacks", "nomcli", "'Łódź 中 €'", "pedidostmp.nomcliente", "Lódz ? €"},
    {"a name wider than its field", "nomcli", "'" + Repeat("n", 80) + "'", "pedidostmp.nomcliente",
     Repeat("n", 50)},
    {"outside the BMP in 8-bit text", "nomcli", "'a😀b'", "pedidostmp.nomcliente", "a?b"},
    {"outside the BMP in a key", "codart", "'K😀'", "articulos.id", "K?"},
    {"outside the BMP in a line remark", "ObsLin", "'a😀b𝄞c'", "pedidospendientes.observaciones",
     "a?b?c"},
    {"outside the BMP in an order remark", "ObsPed", "'😀'", "pedidos.observaciones", "?"},
};

class ErpTextTest : public ErpDataTest, public ::testing::WithParamInterface<TextCase> {
  protected:
    void SetUp() override {
        // Wider ERP columns than the fields declare: a real ERP is not bound by them.
        erp.Type("ComPedCli", "codart", "varchar(60)");
        erp.Type("articulos", "codart", "varchar(60)");
        erp.Type("cabpedcli", "nomcli", "varchar(100)");
        SyncTest::SetUp();
    }
};

TEST_P(ErpTextTest, ArrivesAsTheFieldRulesSay) {
    const TextCase& c = GetParam();
    OneOrder();
    const std::string column = c.column;
    if (column == "codart") {
        erp.Run("UPDATE articulos SET codart = " + c.value);
        erp.Run("UPDATE ComPedCli SET codart = " + c.value);
    } else {
        const char* table = column == "desart"   ? "articulos"
                            : column == "ObsLin" ? "LinPedCli"
                                                 : "cabpedcli";
        erp.Run(std::string("UPDATE ") + table + " SET " + column + " = " + c.value);
    }
    auto run = RunCycles(1);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const std::string target = c.target;
    const auto dot = target.find('.');
    EXPECT_EQ(Query("select `" + target.substr(dot + 1) + "` from " + target.substr(0, dot)),
              Rows{c.stored});
    // The rest of the cycle went through: every table has its row.
    for (const char* table :
         {"pedidospendientes", "lineaspedidos", "pedidostmp", "pedidos", "articulos"}) {
        EXPECT_EQ(Table(table).size(), 1u) << table;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ErpTextTest, ::testing::ValuesIn(kTexts), [](const auto& info) {
    std::string name;
    for (char ch : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

// Numbers the Integer and Float fields cannot carry.
struct NumberCase {
    const char* name;
    const char* column;       // set in every ERP table that has it
    const char* value;        // a PostgreSQL literal
    std::string message;      // why the line is held back; empty: it is written
    const char* stored = "";  // the order and line numbers in `lineaspedidos`, when it succeeds
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }
};

class ErpNumberTest : public ErpDataTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ErpNumberTest, IsStoredOrRefusedNamingItsField) {
    const NumberCase& c = GetParam();
    OneOrder();
    // A key changes in every table that joins on it.
    const std::string column = c.column;
    std::vector<std::string> tables{"ComPedCli"};
    if (column == "codped" || column == "linped")
        tables.push_back("LinPedCli");
    if (column == "codped")
        tables.push_back("cabpedcli");
    for (const auto& table : tables)
        erp.Run("UPDATE " + table + " SET " + column + " = " + c.value);
    auto run = RunCycles(3);
    if (c.message.empty()) {
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Query("select concat(idp, ' ', id) from lineaspedidos"), Rows{c.stored});
        return;
    }
    // The refused line is held back and the cycles go on; it is not written, nor anything a later
    // step would have made of it. Its header is held back too when it holds the refused value.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("failed"), std::string::npos) << run.err;
    EXPECT_EQ(Table("pedidospendientes"), Rows{});
    EXPECT_EQ(Table("lineaspedidos"), Rows{});
    EXPECT_EQ(Table("pedidos").size(), column == "codped" ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ErpNumberTest,
    ::testing::Values(
        NumberCase{"LargestOrderNumber", "codped", "2147483647", "", "2147483647 1"},
        NumberCase{"SmallestLineNumberAfterRounding", "linped", "-2147483648.5", "",
                   "500 -2147483648"},
        NumberCase{"OrderNumberBeyond32Bits", "codped", "3000000000",
                   "sqlpedpendientes: Value 3000000000 of field 'codped' is outside the Integer "
                   "range"},
        NumberCase{"LineNumberRoundedBeyond32Bits", "linped", "2147483647.5",
                   "sqlpedpendientes: Value 2147483647.5 of field 'linped' is outside the "
                   "Integer range"},
        NumberCase{"LineNumberNotANumber", "numlin", "'NaN'",
                   "sqlpedpendientes: Value nan of field 'numlin' is outside the Integer range"},
        NumberCase{"InfiniteQuantity", "cantidad", "'Infinity'",
                   "pedpendientes: Field 'cantidad' holds no finite number"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv::test
