/*
 * Ties a transaction to a scope: the constructor begins it, and the destructor rolls back unless
 * Commit got through.
 */
#include "db/production/production_transaction.h"

#include "db/production/production_connection.h"

namespace zv {

ProductionTransaction::ProductionTransaction(ProductionConnection& connection)
    : connection_(connection) {
    connection_.Begin();
}

ProductionTransaction::~ProductionTransaction() {
    if (!committed_)
        connection_.Rollback();
}

void ProductionTransaction::Commit() {
    connection_.Commit();
    // Set only once the connection's Commit has returned, so if that throws, the destructor still
    // rolls back.
    committed_ = true;
}

}  // namespace zv
