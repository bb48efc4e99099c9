#pragma once

#include <string_view>

namespace zv {

// The production tables a cycle writes, in the order it first writes them.
inline constexpr std::string_view kCycleTables[] = {"pedidospendientes", "articulos", "pedidostmp",
                                                    "pedidos", "lineaspedidos"};

}  // namespace zv
