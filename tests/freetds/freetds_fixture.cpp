#include "tests/freetds/freetds_fixture.h"

namespace zv::test {

void FreeTdsTest::OneOrder() {
    // The four rows belong together through E1, A, 2026, 500 and the article code ART; change a
    // key in all of them.
    erp.Run("INSERT INTO articulos VALUES ('E1', 'ART', 'Descripcion')");
    erp.Run("INSERT INTO ComPedCli VALUES ('E1', 'A', 2026, 500, 1, 10, 'ART', 7, 0, 0)");
    erp.Run("INSERT INTO LinPedCli VALUES ('E1', 'A', 2026, 500, 1, 'Nota')");
    erp.Run(
        "INSERT INTO cabpedcli VALUES ('E1', 'A', 2026, 500, '2026-01-02 10:00', '2026-01-03', "
        "'Cliente', 'Calle', '46001', 'Valencia', '46', 'Pedido')");
}

void FreeTdsTest::SqlServerType(const std::string& table, const std::string& column,
                                const std::string& type) {
    // The type is put between single quotes unescaped, so it must contain none; a second call for
    // the same column replaces the first.
    erp.Run("COMMENT ON COLUMN " + table + "." + column + " IS '" + type + "'");
}

std::vector<std::string> FreeTdsTest::Written() {
    std::vector<std::string> rows;
    for (const char* table :
         {"pedidospendientes", "pedidostmp", "articulos", "pedidos", "lineaspedidos"}) {
        // The table name leads each row, so equal rows of two tables stay distinct; the list is
        // empty only if all five tables are.
        for (auto& row : Table(table))
            rows.push_back(std::string(table) + ": " + row);
    }
    return rows;
}

}  // namespace zv::test
