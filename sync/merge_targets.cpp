/*
 * Checks that the tables the merges fill by position have the columns those statements count on,
 * and words what differs. The article and line checks collect all their problems and join them
 * into one text; the order check returns at the first one. Nothing here reads the database: the
 * results are only as good as the column names passed in, which must be in table order.
 */
#include "sync/merge_targets.h"

#include <string_view>
#include <vector>

#include "db/text.h"

namespace zv {

namespace {

// The problems, one sentence each.
std::string Joined(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& p : problems)
        text += (text.empty() ? "" : "; ") + p;
    return text;
}

// Counted from 1 for the reader: index 0 is "column 1".
std::string Column(std::size_t index) {
    return "column " + std::to_string(index + 1);
}

// A column the statements name must stand at `index`.
void Named(std::vector<std::string>& problems, std::string_view table,
           std::span<const std::string> columns, std::size_t index, std::string_view name,
           std::string_view why) {
    // A missing column is passed over without a word, so a caller has to check the number of
    // columns itself.
    if (index >= columns.size())
        return;
    if (!SameName(columns[index], name)) {
        problems.push_back(Column(index) + " of " + std::string(table) + " is '" + columns[index] +
                           "'; the merges need '" + std::string(name) + "' there (" +
                           std::string(why) + ")");
    }
}

}  // namespace

std::string ArticleTableProblem(std::span<const std::string> articulos) {
    std::vector<std::string> problems;
    // The insert selects ide, idart, desart and an empty text without naming target columns, so a
    // fifth column or a missing one makes the server refuse it. The name of the fourth column is
    // not checked, only that it is there.
    if (articulos.size() != 4) {
        problems.push_back("articulos has " + std::to_string(articulos.size()) +
                           " columns; the article insert writes four by position: the "
                           "company, the article code, the description and an empty remark");
    }
    Named(problems, "articulos", articulos, 0, "ide", "the company");
    Named(problems, "articulos", articulos, 1, "id", "the article code");
    Named(problems, "articulos", articulos, 2, "descripcion", "the description");
    return Joined(problems);
}

std::string OrderTableProblem(std::span<const std::string> pedidostmp,
                              std::span<const std::string> pedidos) {
    const std::string why =
        "the order insert copies pedidostmp into pedidos column by column, so both need the same "
        "columns in the same order";
    // Returned at once, since the loop below indexes both tables by the size of pedidos and needs
    // them equally long.
    if (pedidostmp.size() != pedidos.size()) {
        return "pedidos has " + std::to_string(pedidos.size()) + " columns and pedidostmp " +
               std::to_string(pedidostmp.size()) + "; " + why;
    }
    // Stops at the first difference: a column put in early shifts all those after it, and each of
    // them would be reported too.
    for (std::size_t i = 0; i < pedidos.size(); ++i) {
        if (!SameName(pedidostmp[i], pedidos[i])) {
            return Column(i) + " of pedidos is '" + pedidos[i] + "' and of pedidostmp '" +
                   pedidostmp[i] + "'; " + why;
        }
    }
    return {};
}

std::string LineTableProblem(std::span<const std::string> pedidospendientes,
                             std::span<const std::string> lineaspedidos) {
    constexpr std::string_view kSnapshotKey[] = {"ide", "ids", "idanyo", "idped", "idlinped"};
    constexpr std::string_view kLineKey[] = {"ide", "idser", "anyo", "idp", "id"};
    const std::string why =
        "the line insert copies pedidospendientes into lineaspedidos column by column";
    std::vector<std::string> problems;
    if (pedidospendientes.size() != lineaspedidos.size()) {
        problems.push_back("lineaspedidos has " + std::to_string(lineaspedidos.size()) +
                           " columns and pedidospendientes " +
                           std::to_string(pedidospendientes.size()) + "; " + why);
    }
    // The key columns are checked against fixed names, not against each other, because the two
    // tables name some of them differently: column 2 is ids in the snapshot and idser in
    // lineaspedidos.
    for (std::size_t i = 0; i < std::size(kLineKey); ++i) {
        Named(problems, "pedidospendientes", pedidospendientes, i, kSnapshotKey[i],
              "the line key comes first");
        Named(problems, "lineaspedidos", lineaspedidos, i, kLineKey[i], "the line key comes first");
    }
    // After the key the names must agree, so the comparison starts at index 5, column 6. It ends
    // with the shorter table, as the counts may differ: that problem was noted above without
    // returning.
    const std::size_t common = std::min(pedidospendientes.size(), lineaspedidos.size());
    for (std::size_t i = std::size(kLineKey); i < common; ++i) {
        if (!SameName(pedidospendientes[i], lineaspedidos[i])) {
            problems.push_back(Column(i) + " of lineaspedidos is '" + lineaspedidos[i] +
                               "' and of pedidospendientes '" + pedidospendientes[i] + "'; " + why);
        }
    }
    return Joined(problems);
}

}  // namespace zv
