#pragma once

#include <string>
#include <string_view>

namespace zv {

// How a name and a text stand in a SQL Server statement, so that nothing in them ends their
// quote early.

// [name], its closing brackets doubled.
std::string BracketName(std::string_view name);

// 'text', its quotes doubled: SQL Server knows no other escape between quotes (nor does the
// tests' PostgreSQL stand-in, whose strings conform to the standard).
std::string SqlServerText(std::string_view text);

}  // namespace zv
