/*
 * Builds the connections and then the lock, which takes production and so must stay declared after
 * it in the class.
 */
#include "app/site_links.h"

namespace zv::app {

SiteLinks::SiteLinks(const Settings& settings)
    : erp(settings.erpDriver),
      production(settings.mysqlLibrary.empty() ? DefaultLibraryLocation() : settings.mysqlLibrary,
                 settings.mysqlPort),
      lock(production, "zovudevoziz." + std::string(ProductionConnection::kDatabase)) {
    production.Tls({settings.mysqlTls, settings.mysqlCa});
}

}  // namespace zv::app
