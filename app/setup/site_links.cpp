#include "app/setup/site_links.h"

#include <algorithm>

#include "platform/process_identity.h"

namespace zv::app {

namespace {

// A lease on a cluster lasts three intervals, so that a cycle or two that fail do not hand
// the production database to another synchroniser; a second at the least.
std::chrono::seconds LeaseTerm(std::chrono::milliseconds interval) {
    return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(3 * interval));
}

}  // namespace

SiteLinks::SiteLinks(const Settings& settings)
    : erp(settings.erpDriver, {settings.erpLoginTimeout, settings.erpTimeout}),
      production(settings.mysqlLibrary.empty() ? DefaultLibraryLocation() : settings.mysqlLibrary,
                 settings.mysqlPort, {settings.mysqlConnectTimeout, settings.mysqlTimeout}),
      lock(production, "zovudevoziz." + std::string(ProductionConnection::kDatabase),
           ProcessIdentity(), LeaseTerm(settings.interval)) {
    production.Tls({settings.mysqlTls, settings.mysqlCa});
}

}  // namespace zv::app
