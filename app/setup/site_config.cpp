#include "app/setup/site_config.h"

#include <cstdio>
#include <optional>

#include "config/config_file.h"
#include "config/credentials.h"
#include "config/file_access.h"
#include "db/erp/erp_connection.h"
#include "db/production/production_connection.h"
#include "db/text.h"
#include "platform/code_page.h"
#include "platform/executable.h"

namespace zv::app {

std::string ConfigPath(const Settings& settings) {
    return settings.configFile.empty() ? DefaultConfigFile(ExecutablePath()).string()
                                       : settings.configFile;
}

ConfigSources ConfigureConnections(const Settings& settings, const CodePage& ansi,
                                   ProductionConnection& production, ErpConnection& erp,
                                   const std::function<void(const std::string&)>& warn) {
    const std::string path = ConfigPath(settings);
    // Read completely and closed before any connection is touched.
    const ConfigLines lines = ReadConfigFile(path);
    if (!lines[kConfigPassword].empty()) {
        if (const auto mode = ReadableByOthers(path)) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "%04o", *mode);
            warn(path + " holds a password and every user may read it (mode " + octal +
                 "); make it 0600 or 0640");
        }
    }
    auto text = [&](const std::string& line) { return Utf8FromUtf16(ansi.ToUtf16(line)); };
    // Credentials from the service manager are UTF-8, as the files systemd-creds makes.
    const Credentials credentials = Credentials::FromEnvironment();
    const std::optional<std::string> password = credentials.Read(Credentials::kPassword);
    const std::optional<std::string> erpConnection = credentials.Read(Credentials::kErpConnection);

    // Every setting is in place before anything opens: a connection that fails later is opened
    // by the first cycle that needs it, with these settings, once its server answers. The
    // fourth line is read and used by nothing.
    production.Close();
    production.Hosts(text(lines[kConfigHost]));
    production.User(text(lines[kConfigUser]));
    production.Password(password ? *password : text(lines[kConfigPassword]));
    erp.Close();
    erp.ConnectionString(erpConnection ? *erpConnection : text(lines[kConfigErpConnection]));
    return ConfigSources{path, password.has_value(), erpConnection.has_value()};
}

}  // namespace zv::app
