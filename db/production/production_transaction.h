#pragma once

namespace zv {

class ProductionConnection;

// One transaction on the production connection for as long as the guard lives: rows and
// statements become visible to other sessions together at Commit; a guard that goes without
// Commit (an error on the way) rolls everything back.
class ProductionTransaction {
  public:
    explicit ProductionTransaction(ProductionConnection& connection);
    ~ProductionTransaction();
    ProductionTransaction(const ProductionTransaction&) = delete;
    ProductionTransaction& operator=(const ProductionTransaction&) = delete;

    void Commit();

  private:
    ProductionConnection& connection_;
    bool committed_ = false;
};

}  // namespace zv
