#pragma once

#include <functional>
#include <string>

#include "app/setup/settings.h"

namespace zv {
class CodePage;
class ErpConnection;
class ProductionConnection;
}  // namespace zv

namespace zv::app {

// Where the settings came from.
struct ConfigSources {
    std::string path;                 // the config.ini read
    bool passwordCredential = false;  // line 3 came from the credential manufab-password
    bool erpCredential = false;       // line 5 from erp-connection
};

// The config.ini the settings name: --config, or the one beside the executable.
std::string ConfigPath(const Settings& settings);

// Reads config.ini completely, and the service manager's credentials, and gives both
// connections their settings, closing them first; opens neither. `warn` hears a note that stops
// nothing (a password others may read).
ConfigSources ConfigureConnections(const Settings& settings, const CodePage& ansi,
                                   ProductionConnection& production, ErpConnection& erp,
                                   const std::function<void(const std::string&)>& warn);

}  // namespace zv::app
