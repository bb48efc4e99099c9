#pragma once

#include <string>
#include <string_view>

namespace zv {

// [name] as SQL Server quotes a name, its closing brackets doubled, so that no name ends the
// quote early.
std::string BracketName(std::string_view name);

}  // namespace zv
