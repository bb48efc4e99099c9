#pragma once

#include "app/setup/settings.h"
#include "db/erp/erp_connection.h"
#include "db/production/instance_lock.h"
#include "db/production/production_connection.h"

namespace zv::app {

// Both connections and the lock, set up from the command line's settings, still closed: the
// synchroniser's, and those of the runs that do their work once and end.
struct SiteLinks {
    explicit SiteLinks(const Settings& settings);

    ErpConnection erp;
    ProductionConnection production;
    InstanceLock lock;
};

}  // namespace zv::app
