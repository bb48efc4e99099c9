#include "db/production/trial_transaction.h"

#include <string>

#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"

namespace zv {

namespace {

std::string Savepoint(int level) {
    return "zv_trial_" + std::to_string(level);
}

}  // namespace

TrialTransaction::TrialTransaction(ProductionConnection& connection)
    : connection_(connection), level_(connection.inTransaction_ ? connection.trials_ + 1 : 0) {
    if (level_ == 0) {
        connection_.Begin();
        return;
    }
    connection_.Session().Execute("SAVEPOINT " + Savepoint(level_));
    connection_.trials_ = level_;
}

TrialTransaction::~TrialTransaction() {
    if (level_ == 0) {
        connection_.Rollback();
        return;
    }
    connection_.trials_ = level_ - 1;
    if (!connection_.Connected())
        return;
    try {
        // Keeps the savepoint, undoes all after it; the statement's own failure, if any, has
        // already been rolled back by the server.
        connection_.Session().Execute("ROLLBACK TO SAVEPOINT " + Savepoint(level_));
    } catch (...) {
        // A lost link ends the outer transaction too; the error that ended the trial is the one
        // to report.
    }
}

}  // namespace zv
