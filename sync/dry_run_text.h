#pragma once

#include <string>
#include <vector>

#include "sync/cycle_keys.h"
#include "sync/cycle_report.h"
#include "sync/held_back.h"

namespace zv {

// What a dry run tells of the cycle it rolled back; `keys` when the keys are to be listed; `held`
// the rows it would hold back, each with its table and the refusal's text.
std::string DryRunText(const CycleReport& report, const CycleKeys* keys,
                       const std::vector<HeldRow>& held);

}  // namespace zv
