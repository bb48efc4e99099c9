#include "app/setup/options.h"

#include <filesystem>
#include <limits>
#include <string_view>
#include <vector>

#include "db/text.h"

namespace zv::app {

namespace {

// A whole number in [low, high], all of the text.
long long Number(std::string_view option, std::string_view text, long long low, long long high) {
    const auto value = ParseNumber<long long>(text);
    if (!value || *value < low || *value > high) {
        throw OptionError("option '" + std::string(option) + "' needs a whole number from " +
                          std::to_string(low) + " to " + std::to_string(high) + ", not '" +
                          std::string(text) + "'");
    }
    return *value;
}

// A deadline in whole seconds; 0 waits without limit. A day at most: beyond that a deadline
// protects nothing.
int Seconds(std::string_view option, std::string_view text) {
    return static_cast<int>(Number(option, text, 0, 86400));
}

constexpr MysqlTlsMode kTlsModes[] = {MysqlTlsMode::Disabled, MysqlTlsMode::Preferred,
                                      MysqlTlsMode::Required, MysqlTlsMode::VerifyCa,
                                      MysqlTlsMode::VerifyIdentity};

std::optional<MysqlTlsMode> TlsNamed(std::string_view name) {
    for (const MysqlTlsMode mode : kTlsModes) {
        if (TlsModeName(mode) == name)
            return mode;
    }
    return std::nullopt;
}

// "disabled, preferred, ..." for messages.
std::string TlsNameList() {
    std::string list;
    for (const MysqlTlsMode mode : kTlsModes)
        list += (list.empty() ? "" : ", ") + std::string(TlsModeName(mode));
    return list;
}

}  // namespace

Options ParseOptions(std::span<const char* const> args) {
    Options options;
    bool minimized = false;
    bool maximized = false;
    bool check = false;
    bool dryRun = false;
    // Options that only a running program heeds, as given, for the one-shot runs to refuse.
    std::vector<std::string> running;
    // The service's actions: --install-service, --uninstall-service, --service, as given.
    std::vector<std::string> serviceActions;
    // Options a service cannot heed: it runs until stopped, without a window.
    std::vector<std::string> notForService;
    // A run option as the installed service is to get it: a path made absolute.
    const auto pass = [&options](std::string_view option, const std::string& value, bool path) {
        options.serviceArguments.emplace_back(option);
        options.serviceArguments.push_back(
            path ? std::filesystem::absolute(std::filesystem::path(value)).string() : value);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::optional<std::string_view> inlineValue;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        auto value = [&]() -> std::string {
            std::string_view v;
            if (inlineValue) {
                v = *inlineValue;
            } else if (i + 1 < args.size()) {
                v = args[++i];
            }
            if (v.empty())
                throw OptionError("option '" + std::string(arg) + "' needs a value");
            return std::string(v);
        };
        // A time-out in seconds, passed on to an installed service as given.
        auto deadline = [&](int& target) {
            const std::string seconds = value();
            target = Seconds(arg, seconds);
            pass(arg, seconds, false);
        };
        auto flag = [&](bool& target) {
            if (inlineValue) {
                throw OptionError("option '" + std::string(arg) + "' takes no value");
            }
            target = true;
        };
        if (arg == "--help" || arg == "--version") {
            bool asked = false;
            flag(asked);
            options.action = arg == "--help" ? Options::Action::Help : Options::Action::Version;
            return options;
        } else if (arg == "--check") {
            flag(check);
        } else if (arg == "--dry-run") {
            flag(dryRun);
        } else if (arg == "--metrics-file") {
            options.metricsFile = value();
            running.emplace_back(arg);
            pass(arg, options.metricsFile, true);
        } else if (arg == "--config") {
            options.settings.configFile = value();
            pass(arg, options.settings.configFile, true);
        } else if (arg == "--headless") {
            flag(options.headless);
        } else if (arg == "--cycles") {
            const std::string text = value();
            options.cycles =
                static_cast<int>(Number(arg, text, 1, std::numeric_limits<int>::max()));
            running.emplace_back(arg);
            notForService.emplace_back(arg);
        } else if (arg == "--interval") {
            const std::string text = value();
            options.settings.interval =
                static_cast<int>(Number(arg, text, 1, std::numeric_limits<int>::max()));
            running.emplace_back(arg);
            pass(arg, text, false);
        } else if (arg == "--mysql-library") {
            options.settings.mysqlLibrary = value();
            // A bare name is looked for where the system looks for libraries.
            pass(arg, options.settings.mysqlLibrary,
                 std::filesystem::path(options.settings.mysqlLibrary).has_parent_path());
        } else if (arg == "--mysql-port") {
            const std::string text = value();
            options.settings.mysqlPort = static_cast<unsigned>(Number(arg, text, 1, 65535));
            pass(arg, text, false);
        } else if (arg == "--mysql-tls") {
            const std::string name = value();
            const auto mode = TlsNamed(name);
            if (!mode) {
                throw OptionError("option '--mysql-tls' needs one of " + TlsNameList() + ", not '" +
                                  name + "'");
            }
            options.settings.mysqlTls = *mode;
            pass(arg, name, false);
        } else if (arg == "--mysql-ca") {
            options.settings.mysqlCa = value();
            pass(arg, options.settings.mysqlCa, true);
        } else if (arg == "--mysql-connect-timeout") {
            deadline(options.settings.mysqlConnectTimeout);
        } else if (arg == "--mysql-timeout") {
            deadline(options.settings.mysqlTimeout);
        } else if (arg == "--erp-login-timeout") {
            deadline(options.settings.erpLoginTimeout);
        } else if (arg == "--erp-timeout") {
            deadline(options.settings.erpTimeout);
        } else if (arg == "--erp-driver") {
            options.settings.erpDriver = value();
            pass(arg, options.settings.erpDriver, false);
        } else if (arg == "--codepage") {
            options.codePage = value();
            pass(arg, options.codePage, false);
        } else if (arg == "--verbose") {
            flag(options.verbose);
            options.serviceArguments.emplace_back(arg);
        } else if (arg == "--minimized") {
            flag(minimized);
            running.emplace_back(arg);
            notForService.emplace_back(arg);
        } else if (arg == "--maximized") {
            flag(maximized);
            running.emplace_back(arg);
            notForService.emplace_back(arg);
        } else if (arg == "--install-service" || arg == "--uninstall-service" ||
                   arg == "--service") {
            bool given = false;
            flag(given);
            serviceActions.emplace_back(arg);
        } else if (arg == "--service-name") {
            options.serviceName = value();
        } else if (arg.starts_with("-")) {
            throw OptionError("unknown option '" + std::string(arg) + "'; see --help");
        } else {
            throw OptionError("unexpected argument '" + std::string(arg) + "'; see --help");
        }
    }
    if (!options.settings.mysqlCa.empty() && !Verifies(options.settings.mysqlTls)) {
        throw OptionError(
            "option '--mysql-ca' needs '--mysql-tls verify-ca' or '--mysql-tls verify-identity'");
    }
    if (minimized && maximized) {
        throw OptionError("options '--minimized' and '--maximized' exclude each other");
    }
    if (check && dryRun) {
        throw OptionError("options '--check' and '--dry-run' exclude each other");
    }
    if ((check || dryRun) && !running.empty()) {
        throw OptionError("option '" + running.front() + "' does not go with '" +
                          (check ? "--check" : "--dry-run") + "', which runs once and ends");
    }
    if (!serviceActions.empty()) {
        const std::string& action = serviceActions.front();
        if (serviceActions.size() > 1)
            throw OptionError("options '" + action + "' and '" + serviceActions[1] +
                              "' exclude each other");
        if (check || dryRun)
            throw OptionError("options '" + action + "' and '" + (check ? "--check" : "--dry-run") +
                              "' exclude each other");
        if (!notForService.empty())
            throw OptionError("option '" + notForService.front() + "' does not go with '" + action +
                              "': a service runs until it is stopped, without a window");
        // The service's name is all that uninstalling needs.
        if (action == "--uninstall-service" && !options.serviceArguments.empty())
            throw OptionError("option '" + options.serviceArguments.front() +
                              "' does not go with '--uninstall-service'");
        options.action = action == "--install-service"     ? Options::Action::InstallService
                         : action == "--uninstall-service" ? Options::Action::UninstallService
                                                           : Options::Action::Service;
    }
    if (check)
        options.action = Options::Action::Check;
    if (dryRun)
        options.action = Options::Action::DryRun;
    if (minimized)
        options.show = ShowCommand::Minimized;
    if (maximized)
        options.show = ShowCommand::Maximized;
    return options;
}

std::string UsageText(const std::string& program) {
    const Settings defaults;
    return "Usage: " + program + R"( [OPTION]...
Copies pending customer orders from the ERP database into the production database.
Production host, user and password and the ERP connection string come from config.ini.

  --check                check the configuration, both databases, the production tables,
                         the rights a cycle needs and the lock; write nothing, and end
  --dry-run              run one cycle without the lock and roll it back: print what it
                         would write (with --verbose, the keys of the rows), and end
  --config FILE          read FILE instead of config.ini beside the executable
  --headless             run without a window; errors go to standard error
  --interval MS          milliseconds between cycles (default )" +
           std::to_string(defaults.interval) + R"(, at least 1)
  --cycles N             end after the N-th cycle, failed ones included
  --mysql-library PATH   MySQL or MariaDB client library to load
  --mysql-port N         TCP port of the production server (default )" +
           std::to_string(defaults.mysqlPort) + R"()
  --mysql-tls MODE       TLS on the production link: disabled, preferred, required,
                         verify-ca or verify-identity (default )" +
           std::string(TlsModeName(defaults.mysqlTls)) + R"()
  --mysql-ca FILE        CA bundle for verify-ca and verify-identity
                         (default: the system's CA store)
  --mysql-connect-timeout SECONDS
                         give up a production host that does not answer a connect
                         within SECONDS; the next host is tried (default )" +
           std::to_string(defaults.mysqlConnectTimeout) + R"()
  --mysql-timeout SECONDS
                         give up the production link when the server does not answer
                         or take data within SECONDS (default )" +
           std::to_string(defaults.mysqlTimeout) + R"(); keep it above the
                         longest wait for a lock that a statement may have
  --erp-login-timeout SECONDS
                         give up an ERP login after SECONDS (default )" +
           std::to_string(defaults.erpLoginTimeout) + R"()
  --erp-timeout SECONDS  give up an ERP statement, or a call of the ERP connection,
                         after SECONDS (default )" +
           std::to_string(defaults.erpTimeout) + R"()
                         A time-out of 0 waits without limit; one that passes closes
                         the link, and the next cycle connects again.
  --erp-driver NAME      ODBC driver for an ERP connection string in the ADO form
                         (default )" +
           defaults.erpDriver + R"()
  --codepage NAME        8-bit code page of config.ini and of ERP text (default )" +
           Options().codePage + R"()
  --metrics-file PATH    after every cycle, write metrics for Prometheus's node_exporter
                         (textfile collector) to PATH, replaced atomically
  --verbose              write one summary line per cycle to standard error;
                         with --dry-run, list the keys of the rows
  --minimized            show the window minimised
  --maximized            show the window maximised
  --install-service      Windows: install the program as a service that starts with the
                         system and runs with the options given here (--config,
                         --interval, ...), and end
  --uninstall-service    Windows: stop and remove the service, and end
  --service-name NAME    the service's name (default zovudevoziz)
  --service              Windows: run under the service control manager, as the installed
                         service does; errors go to the .log file beside the executable
  --help                 show this help and exit
  --version              show the version and exit

Exit status: 0 after a close or a stop signal, 1 when the program could not start,
2 for a bad option, 3 when --cycles ran out and an error was reported.
--check: 0 when every check passed, 3 otherwise. --dry-run: 0 when the cycle ran to
its end (and was rolled back), 3 when it failed. Both: 2 for a bad option.
--install-service, --uninstall-service: 0 when done, 1 when refused, 2 for a bad option.
)";
}

std::string VersionText(const std::string& program) {
    return program + " " ZV_VERSION "\n";
}

}  // namespace zv::app
