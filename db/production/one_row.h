#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

class MysqlSession;

// The first row of a query's result, every cell as text (NULL as none); throws "Can not open a
// Resultset" when there is none.
std::vector<std::optional<std::string>> OneRow(MysqlSession& session, std::string_view sql);

// The one whole number a query returns; none for NULL. Throws when it is not a number.
std::optional<long long> OneNumber(MysqlSession& session, std::string_view sql);

}  // namespace zv
