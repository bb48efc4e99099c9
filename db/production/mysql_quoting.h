#pragma once

#include <string>
#include <string_view>

namespace zv {

// How a name and a text stand in a MySQL or MariaDB statement built without a connection, so
// that nothing in them ends their quote early. With a connection, text goes through
// MysqlSession::Quoted, which knows the connection's character set.

// A table or column name as it must stand in a statement: in backticks only when it is not a
// plain word or is a reserved word.
std::string QuoteIdentifier(std::string_view name);

// `name`, always in backticks, its backticks doubled.
std::string BacktickName(std::string_view name);

// 'text', its quotes doubled and its backslashes escaped, so that none escapes the closing
// quote (under NO_BACKSLASH_ESCAPES a backslash doubled is still no way out). Line breaks and
// NUL are escaped too: a statement stays on its line, and a commented one cannot end its comment.
std::string MysqlText(std::string_view text);

}  // namespace zv
