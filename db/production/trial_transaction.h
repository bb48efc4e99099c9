#pragma once

namespace zv {

class ProductionConnection;

// A transaction that always ends in a rollback: what runs inside it is tried and taken back,
// never committed. On a connection with no transaction open it is a transaction of its own;
// inside an open one (a cycle's, or another trial) it is a savepoint rolled back to, so that
// trials nest and the outer transaction goes on as it was before the trial.
class TrialTransaction {
  public:
    explicit TrialTransaction(ProductionConnection& connection);
    ~TrialTransaction();
    TrialTransaction(const TrialTransaction&) = delete;
    TrialTransaction& operator=(const TrialTransaction&) = delete;

    // Whether it is a savepoint inside another transaction.
    bool Nested() const { return level_ > 0; }

  private:
    ProductionConnection& connection_;
    int level_;  // 0 for a transaction of its own, else the savepoint's depth
};

}  // namespace zv
