// What the merges ask of the tables they insert into by position, as column lists: the
// shipped schema passes, and each way a site's schema can differ is named.
#include "sync/merge_targets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv {
namespace {

using Columns = std::vector<std::string>;

// Order matters in these lists, because the checks go by position.
const Columns kArticulos = {"ide", "id", "descripcion", "observaciones"};
const Columns kPedidosTmp = {"ide",          "idser",          "anyo",           "id",
                             "fechapedido",  "fechaentrega",   "nomcliente",     "direnvio",
                             "codpostenvio", "poblacionenvio", "provinciaenvio", "observaciones"};
// The first five columns are the line key, and four of them are named differently here and in
// lineaspedidos, so each table's key is checked against its own names. From column 6 on, the two
// tables are compared with each other.
const Columns kPendientes = {"ide",      "ids",   "idanyo",   "idped",  "idlinped",
                             "numlinea", "idart", "cantidad", "desart", "observaciones"};
const Columns kLineas = {"ide",      "idser", "anyo",     "idp",    "id",
                         "numlinea", "idart", "cantidad", "desart", "observaciones"};

TEST(MergeTargets, TheShippedSchemaPassesLetterCaseIgnored) {
    // An empty string means that no problem was found.
    EXPECT_EQ(ArticleTableProblem(kArticulos), "");
    // The fourth column may have another name, here "notas", since the insert only needs a place
    // there for its empty remark.
    EXPECT_EQ(ArticleTableProblem(Columns{"IDE", "Id", "Descripcion", "notas"}), "");
    EXPECT_EQ(OrderTableProblem(kPedidosTmp, kPedidosTmp), "");
    EXPECT_EQ(LineTableProblem(kPendientes, kLineas), "");
}

TEST(MergeTargets, ArticlesNeedFourColumnsWithTheNamedOnesFirst) {
    // The three names present are right, so the count is the only problem reported.
    EXPECT_EQ(ArticleTableProblem(Columns{"ide", "id", "descripcion"}),
              "articulos has 3 columns; the article insert writes four by position: the company, "
              "the article code, the description and an empty remark");
    EXPECT_EQ(ArticleTableProblem(Columns{"ide", "codigo", "descripcion", "observaciones"}),
              "column 2 of articulos is 'codigo'; the merges need 'id' there (the article code)");
    // Problems are joined with semicolons, the count first and then the wrong columns in order,
    // numbered from 1. The extra "stamp" shows up only in the count.
    EXPECT_EQ(ArticleTableProblem(Columns{"id", "ide", "descripcion", "observaciones", "stamp"}),
              "articulos has 5 columns; the article insert writes four by position: the company, "
              "the article code, the description and an empty remark; column 1 of articulos is "
              "'id'; the merges need 'ide' there (the company); column 2 of articulos is 'ide'; "
              "the merges need 'id' there (the article code)");
}

// The staging table is the first argument and pedidos the second, while the messages name pedidos
// first.
TEST(MergeTargets, OrdersNeedTheStagingTablesColumnsInItsOrder) {
    Columns shorter = kPedidosTmp;
    // With the last column gone the remaining 11 still match by position, so only the counts are
    // reported.
    shorter.pop_back();
    EXPECT_EQ(OrderTableProblem(kPedidosTmp, shorter),
              "pedidos has 11 columns and pedidostmp 12; the order insert copies pedidostmp into "
              "pedidos column by column, so both need the same columns in the same order");
    Columns swapped = kPedidosTmp;
    // Indexes 4 and 5 are columns 5 and 6. Copied by position, each date would land in the other's
    // column. Both positions now differ, but the message names only the first, column 5.
    std::swap(swapped[4], swapped[5]);
    EXPECT_EQ(OrderTableProblem(kPedidosTmp, swapped),
              "column 5 of pedidos is 'fechaentrega' and of pedidostmp 'fechapedido'; the order "
              "insert copies pedidostmp into pedidos column by column, so both need the same "
              "columns in the same order");
}

// The cases cover a wrong key name in either table, a differing name after the key, and a column
// count that doesn't match. Key problems are listed one by one, as with the swapped "ids" and
// "ide". A lineaspedidos with only two columns gets the count message alone, with no word on the
// key columns it lacks.
TEST(MergeTargets, LinesNeedTheLineKeyFirstAndTheSnapshotsColumnsAfterIt) {
    const struct {
        Columns pendientes;
        Columns lineas;
        std::string problem;
    } cases[] = {
        {kPendientes,
         {"ide", "idser", "anyo", "idped", "id", "numlinea", "idart", "cantidad", "desart",
          "observaciones"},
         "column 4 of lineaspedidos is 'idped'; the merges need 'idp' there (the line key comes "
         "first)"},
        {{"ids", "ide", "idanyo", "idped", "idlinped", "numlinea", "idart", "cantidad", "desart",
          "observaciones"},
         kLineas,
         "column 1 of pedidospendientes is 'ids'; the merges need 'ide' there (the line key "
         "comes first); column 2 of pedidospendientes is 'ide'; the merges need 'ids' there (the "
         "line key comes first)"},
        {kPendientes,
         {"ide", "idser", "anyo", "idp", "id", "numlinea", "idart", "cantidad", "descripcion",
          "observaciones"},
         "column 9 of lineaspedidos is 'descripcion' and of pedidospendientes 'desart'; the line "
         "insert copies pedidospendientes into lineaspedidos column by column"},
        {kPendientes,
         {"ide", "idser", "anyo", "idp", "id", "numlinea", "idart", "cantidad", "desart"},
         "lineaspedidos has 9 columns and pedidospendientes 10; the line insert copies "
         "pedidospendientes into lineaspedidos column by column"},
        {kPendientes,
         {"ide", "idser"},
         "lineaspedidos has 2 columns and pedidospendientes 10; the line insert copies "
         "pedidospendientes into lineaspedidos column by column"},
    };
    for (const auto& c : cases) {
        // The cases have no name of their own, so the expected message identifies the one that
        // fails.
        SCOPED_TRACE(c.problem);
        EXPECT_EQ(LineTableProblem(c.pendientes, c.lineas), c.problem);
    }
}

}  // namespace
}  // namespace zv
