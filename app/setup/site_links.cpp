#include "app/setup/site_links.h"

#include "app/run/run_policy.h"
#include "platform/process_identity.h"

namespace zv::app {

SiteLinks::SiteLinks(const Settings& settings)
    : erp(settings.erpDriver),
      production(settings.mysqlLibrary.empty() ? DefaultLibraryLocation() : settings.mysqlLibrary,
                 settings.mysqlPort),
      lock(production, "zovudevoziz." + std::string(ProductionConnection::kDatabase),
           ProcessIdentity(), LeaseTerm(RulesFor(settings, {}))) {
    production.Tls({settings.mysqlTls, settings.mysqlCa});
    production.Timeouts({settings.mysqlConnectTimeout, settings.mysqlTimeout});
    erp.LoginTimeout(settings.erpLoginTimeout);
    erp.CommandTimeout(settings.erpTimeout);
}

}  // namespace zv::app
