/*
 * Runs a query and copies its first row into strings that outlive the client library's result;
 * OneNumber parses the first cell of such a row.
 */
#include "db/production/one_row.h"

#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/text.h"
#include "platform/error.h"

namespace zv {

std::vector<std::optional<std::string>> OneRow(MysqlSession& session, std::string_view sql) {
    session.Execute(sql);
    // Storing the whole result leaves the session free for the next statement, even when further
    // rows go unread.
    const auto result = session.StoreResult();
    if (!result || !result->HasRow())
        throw Error("Can not open a Resultset");
    std::vector<std::optional<std::string>> row;
    for (std::size_t i = 0; i < result->Fields().size(); ++i) {
        const auto cell = result->Cell(i);
        row.push_back(cell ? std::optional<std::string>(*cell) : std::nullopt);
    }
    return row;
}

std::optional<long long> OneNumber(MysqlSession& session, std::string_view sql) {
    const auto cell = OneRow(session, sql).at(0);
    // NULL is a valid answer and stays apart from text that does not parse, which throws.
    if (!cell)
        return std::nullopt;
    const auto value = ParseNumber<long long>(*cell);
    if (!value)
        throw Error("The production server answered '" + *cell + "' to " + std::string(sql));
    return value;
}

}  // namespace zv
