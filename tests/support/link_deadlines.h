#pragma once

#include <chrono>

#include "db/erp/erp_connection.h"
#include "db/production/production_connection.h"

namespace zv::test {

// Deadlines of the tests' links to the private servers: a server that stops answering fails the
// test instead of holding it, and a busy machine is still in time.
inline constexpr ProductionTimeouts kProductionDeadlines{std::chrono::seconds(10),
                                                         std::chrono::seconds(60)};
inline constexpr ErpTimeouts kErpDeadlines{std::chrono::seconds(15), std::chrono::seconds(30)};

}  // namespace zv::test
