// A first cycle of 50 000 pending lines commits on the cluster as one transaction and leaves
// the tables that it leaves on a standalone server.
#include <gtest/gtest.h>

#include <string>

#include "tests/galera/galera_fixture.h"

namespace zv::test {
namespace {

using LargeCycleTest = GaleraTest;

TEST_F(LargeCycleTest, AFirstCycleOf50000LinesCommits) {
    // 10 000 orders of five lines over 300 articles, with accents and quotes in the texts.
    erp.Run(
        "INSERT INTO articulos SELECT 'E1', 'ART-' || a, 'Artículo «' || a || '» n.º ' || a "
        "FROM generate_series(1, 300) a");
    erp.Run(
        "INSERT INTO cabpedcli SELECT 'E1', 'A', 2026, o, "
        "timestamp '2026-11-01 08:30' + (o % 30) * interval '1 day', "
        "timestamp '2026-12-20', 'Cliente ' || o || ' O''Brien Muñoz', 'Calle Mayor ' || o, "
        "lpad((46000 + o % 1000)::text, 5, '0'), 'Paterna', '46', 'Pedido ' || o || ' €' "
        "FROM generate_series(1, 10000) o");
    erp.Run(
        "INSERT INTO ComPedCli SELECT 'E1', 'A', 2026, o, l, l * 10, "
        "'ART-' || ((o * 5 + l) % 300 + 1), 10 + l + o % 7, l - 1, 0 "
        "FROM generate_series(1, 10000) o, generate_series(1, 5) l");
    erp.Run(
        "INSERT INTO LinPedCli SELECT 'E1', 'A', 2026, o, l, "
        "CASE WHEN l = 3 THEN NULL ELSE 'Línea ' || l || ' \"a granel\"' END "
        "FROM generate_series(1, 10000) o, generate_series(1, 5) l");
    const Tables expected = ReferenceCycle();
    ASSERT_EQ(expected.at("lineaspedidos").size(), 50000u);

    const auto run = ClusterCycle();
    EXPECT_NE(run.err.find("cycle 1: 50000 pending lines, 10000 headers; added 300 articles, "
                           "10000 orders, 50000 order lines"),
              std::string::npos)
        << run.err;
    ExpectClusterTables(expected);
}

}  // namespace
}  // namespace zv::test
