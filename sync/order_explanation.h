#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sync/cycle_keys.h"
#include "sync/held_back.h"
#include "sync/order_key.h"
#include "sync/order_lookup.h"

namespace zv {

// The road of one order, told in plain lines as it is learned: what the ERP holds of it and
// what the cycle's two queries read, what production holds, what a trial of the next cycle
// (rolled back) would do with it, and why its rows stay as they are. Every text a value holds
// is told on one line.
class OrderExplanation {
  public:
    // Starts with "order KEY".
    explicit OrderExplanation(const OrderKey& key);

    // The order in the ERP and what a cycle's queries read of it; each line with its state.
    void TellErp(ErpOrder erp, OrderAsRead read);
    // What the production database holds of the order.
    void TellProduction(ProductionOrder production);
    // When neither database has a row of the order, says so and returns true.
    bool TellNowhere();
    // What the trial's keys say the next cycle would write of the order, and which of its rows
    // the trial held back, and why.
    void TellTrial(const CycleKeys& keys, const std::vector<HeldRow>& held);
    // The trial failed with `message`: no order would be copied.
    void TellTrialFailed(std::string_view message);
    // Why the order's rows in production stay as they are.
    void TellWhyNot();

    const std::string& Text() const { return text_; }

  private:
    void TellTrialHeading();

    OrderKey key_;
    ErpOrder erp_;
    OrderAsRead read_;
    ProductionOrder production_;
    bool headerHeld_ = false;
    std::string text_;
};

}  // namespace zv
