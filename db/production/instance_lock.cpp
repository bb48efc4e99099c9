#include "db/production/instance_lock.h"

#include <charconv>
#include <memory>

#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "platform/error.h"

namespace zv {

namespace {

// The one value of a one-row result; nullopt for NULL.
std::optional<long long> Single(MysqlSession& session, const std::string& sql) {
    session.Execute(sql);
    const std::unique_ptr<MysqlResult> result = session.StoreResult();
    if (!result || !result->HasRow())
        throw Error("Can not open a Resultset");
    const auto cell = result->Cell(0);
    if (!cell)
        return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(cell->data(), cell->data() + cell->size(), value);
    if (error != std::errc() || end != cell->data() + cell->size())
        throw Error("The production server answered '" + std::string(*cell) + "' to " + sql);
    return value;
}

// The name is the program's own; it only needs quoting.
std::string Quoted(const std::string& name) {
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted.push_back('\'');
    for (char c : name) {
        if (c == '\'' || c == '\\')
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}

}  // namespace

InstanceLock::InstanceLock(ProductionConnection& connection, std::string name)
    : connection_(connection), name_(std::move(name)), quoted_(Quoted(name_)) {}

InstanceLock::State InstanceLock::Take() {
    const bool earlier = connection_.Connected();
    try {
        return Ask();
    } catch (const Error& e) {
        if (!earlier || !e.LinkLost())
            throw;
    }
    connection_.Connected(false);
    return Ask();
}

InstanceLock::State InstanceLock::Ask() {
    MysqlSession& session = connection_.Session();
    // Asking again for a lock the session holds would stack a further hold on it.
    const auto taken =
        Single(session, "SELECT IF(IS_USED_LOCK(" + quoted_ +
                            ") <=> CONNECTION_ID(), 1, GET_LOCK(" + quoted_ + ", 0))");
    if (taken == 1)
        return State{true, std::nullopt};
    // NULL: the holder let go just now; the next cycle asks again.
    return State{false, Single(session, "SELECT IS_USED_LOCK(" + quoted_ + ")")};
}

}  // namespace zv
