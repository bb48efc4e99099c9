#include "app/setup/site_links.h"

#include <algorithm>

#include "platform/process_identity.h"

namespace zv::app {

namespace {

// A lease on a cluster lasts three intervals, so that a cycle or two that fail do not hand
// the production database to another synchroniser; a second at the least.
int LeaseSeconds(int intervalMs) {
    return std::max(1, (3 * intervalMs + 999) / 1000);
}

}  // namespace

SiteLinks::SiteLinks(const Settings& settings)
    : erp(settings.erpDriver),
      production(settings.mysqlLibrary.empty() ? DefaultLibraryLocation() : settings.mysqlLibrary,
                 settings.mysqlPort),
      lock(production, "zovudevoziz." + std::string(ProductionConnection::kDatabase),
           ProcessIdentity(), LeaseSeconds(settings.interval)) {
    production.Tls({settings.mysqlTls, settings.mysqlCa});
    production.Timeouts({static_cast<unsigned>(settings.mysqlConnectTimeout.count()),
                         static_cast<unsigned>(settings.mysqlTimeout.count())});
    erp.LoginTimeout(static_cast<int>(settings.erpLoginTimeout.count()));
    erp.CommandTimeout(static_cast<int>(settings.erpTimeout.count()));
}

}  // namespace zv::app
