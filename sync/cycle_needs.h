#pragma once

#include <string>
#include <vector>

#include "db/production/production_rights.h"

namespace zv {

// What the copies and the merges of a cycle need of the production account, gathered from
// what each statement declares beside it; the lock declares its own.
std::vector<Need> CycleNeeds();

// The ERP tables the two ERP queries read, each once, in the order the queries name them.
std::vector<std::string> ErpTablesRead();

}  // namespace zv
