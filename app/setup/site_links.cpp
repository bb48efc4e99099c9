/*
 * Prepares both connections and the lock from one set of settings, opening neither connection.
 */
#include "app/setup/site_links.h"

#include "app/run/run_policy.h"
#include "platform/process_identity.h"

namespace zv::app {

// Members initialise in the header's declaration order, so production must stay declared before
// the lock, which is built on it.
SiteLinks::SiteLinks(const Settings& settings)
    : erp(settings.erpDriver, {settings.erpLoginTimeout, settings.erpTimeout}),
      production(settings.mysqlLibrary.empty() ? DefaultLibraryLocation() : settings.mysqlLibrary,
                 settings.mysqlPort, {settings.mysqlConnectTimeout, settings.mysqlTimeout}),
      lock(production, "zovudevoziz." + std::string(ProductionConnection::kDatabase),
           ProcessIdentity(), LeaseTerm(RulesFor(settings, {}))) {
    production.Tls({settings.mysqlTls, settings.mysqlCa});
}

}  // namespace zv::app
