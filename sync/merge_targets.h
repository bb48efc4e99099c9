#pragma once

#include <span>
#include <string>

namespace zv {

// What the merge statements ask of the tables they insert into without a column list, by
// position. Each takes the tables' column names in their order and returns what is wrong in
// words for whoever keeps the schema; empty when nothing is.

// articulos: four columns, the first three the company, the article code and the description.
std::string ArticleTableProblem(std::span<const std::string> articulos);

// pedidos: the columns of pedidostmp, by name and in the same order.
std::string OrderTableProblem(std::span<const std::string> pedidostmp,
                              std::span<const std::string> pedidos);

// lineaspedidos: the columns of pedidospendientes in the same order, the line key first, named
// ide, idser, anyo, idp and id where the snapshot names it ide, ids, idanyo, idped and idlinped.
std::string LineTableProblem(std::span<const std::string> pedidospendientes,
                             std::span<const std::string> lineaspedidos);

}  // namespace zv
