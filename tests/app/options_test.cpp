/*
 * Checks the command line parser by its results and its refusals. The first tests hand a list of
 * arguments, without the program's name, to ParseOptions through Parse and compare the Options it
 * returns; a command line it refuses has to throw an OptionError, whose exact text many cases
 * compare. The last tests read the manual page from the source tree and the text of --help and
 * hold them against each other. An option or exit status added to the help therefore needs an
 * entry in the manual too, or these tests fail.
 */
#include "app/setup/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/setup/option_table.h"
#include "tests/support/servers.h"
#include "tests/support/thrown.h"

namespace zv::app {
namespace {

using namespace std::chrono_literals;

Options Parse(std::vector<const char*> args) {
    return ParseOptions(args);
}

TEST(Options, DefaultsStandForTheFixedSettings) {
    const Options o = Parse({});
    EXPECT_EQ(o.action, Options::Action::Run);
    EXPECT_EQ(o.settings.configFile, "");
    EXPECT_FALSE(o.headless);
    // cycles is optional: unset differs from a number, and 0 is refused as a value further down.
    EXPECT_FALSE(o.cycles);
    EXPECT_EQ(o.settings.interval, 10000ms);
    EXPECT_EQ(o.settings.mysqlLibrary, "");
    EXPECT_EQ(o.settings.mysqlPort, 3306u);
    EXPECT_EQ(o.settings.mysqlTls, MysqlTlsMode::Preferred);
    EXPECT_EQ(o.settings.mysqlCa, "");
    EXPECT_EQ(o.settings.erpDriver, "FreeTDS");
    EXPECT_EQ(o.settings.mysqlConnectTimeout, 10s);
    EXPECT_EQ(o.settings.mysqlTimeout, 60s);
    EXPECT_EQ(o.settings.erpLoginTimeout, 15s);
    EXPECT_EQ(o.settings.erpTimeout, 30s);
    EXPECT_EQ(o.codePage, "CP1252");
    EXPECT_FALSE(o.verbose);
    EXPECT_EQ(o.show, ShowCommand::Normal);
}

// Mixes --name value and --name=value in one call, so a parser that takes the wrong number of
// arguments for one form would go wrong on the next option.
TEST(Options, TakesEveryOptionInBothForms) {
    const Options o =
        Parse({"--config", "/etc/z/config.ini", "--headless", "--cycles=3", "--interval", "250",
               "--mysql-library=/x/libmariadb.so.3", "--mysql-port", "43306", "--erp-driver",
               "PostgreSQL Unicode", "--codepage=ISO-8859-15", "--verbose", "--maximized"});
    EXPECT_EQ(o.settings.configFile, "/etc/z/config.ini");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.cycles, 3);
    EXPECT_EQ(o.settings.interval, 250ms);
    EXPECT_EQ(o.settings.mysqlLibrary, "/x/libmariadb.so.3");
    EXPECT_EQ(o.settings.mysqlPort, 43306u);
    EXPECT_EQ(o.settings.erpDriver, "PostgreSQL Unicode");
    EXPECT_EQ(o.codePage, "ISO-8859-15");
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(o.show, ShowCommand::Maximized);
    EXPECT_EQ(Parse({"--minimized"}).show, ShowCommand::Minimized);
    // 0 is taken for a timeout here, while the interval must be at least 1. 86400, a day in
    // seconds, still passes, and the list of bad command lines has 86401.
    const Options deadlines = Parse({"--mysql-connect-timeout", "4", "--mysql-timeout=0",
                                     "--erp-login-timeout=86400", "--erp-timeout", "7"});
    EXPECT_EQ(deadlines.settings.mysqlConnectTimeout, 4s);
    EXPECT_EQ(deadlines.settings.mysqlTimeout, 0s);
    EXPECT_EQ(deadlines.settings.erpLoginTimeout, 86400s);
    EXPECT_EQ(deadlines.settings.erpTimeout, 7s);
    EXPECT_EQ(Parse({"--interval", "1"}).settings.interval, 1ms);
    EXPECT_EQ(Parse({"--help"}).action, Options::Action::Help);
    EXPECT_EQ(Parse({"--headless", "--version"}).action, Options::Action::Version);
}

TEST(Options, TakesEveryTlsModeAndACaForTheVerifyingOnes) {
    const std::pair<const char*, MysqlTlsMode> modes[] = {
        {"disabled", MysqlTlsMode::Disabled},
        {"preferred", MysqlTlsMode::Preferred},
        {"required", MysqlTlsMode::Required},
        {"verify-ca", MysqlTlsMode::VerifyCa},
        {"verify-identity", MysqlTlsMode::VerifyIdentity},
    };
    for (const auto& [name, mode] : modes) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Parse({"--mysql-tls", name}).settings.mysqlTls, mode);
    }
    // The CA comes before the mode that allows it, so the two can only be checked against each
    // other once all arguments are read.
    const Options o = Parse({"--mysql-ca=/etc/z/ca.pem", "--mysql-tls=verify-ca"});
    EXPECT_EQ(o.settings.mysqlTls, MysqlTlsMode::VerifyCa);
    EXPECT_EQ(o.settings.mysqlCa, "/etc/z/ca.pem");

    EXPECT_EQ(zv::test::ThrownText<OptionError>([] {
                  Parse({"--mysql-tls", "Required"});
              }),
              "option '--mysql-tls' needs one of disabled, preferred, required, verify-ca, "
              "verify-identity, not 'Required'");
    // A CA that nothing would check is a mistake, not a setting to ignore.
    EXPECT_EQ(zv::test::ThrownText<OptionError>([] {
                  Parse({"--mysql-tls", "required", "--mysql-ca", "/etc/z/ca.pem"});
              }),
              "option '--mysql-ca' needs '--mysql-tls verify-ca' or '--mysql-tls "
              "verify-identity'");
    // The default mode is preferred, which does not verify, so a CA by itself is refused as well.
    EXPECT_THROW(Parse({"--mysql-ca", "/etc/z/ca.pem"}), OptionError);
}

// --check and --dry-run run once and end: the options of a running program make no sense there.
TEST(Options, TakesTheOneShotRunsAndTheMetricsFile) {
    EXPECT_EQ(Parse({"--check", "--config", "/etc/z/config.ini"}).action, Options::Action::Check);
    const Options dry = Parse({"--dry-run", "--verbose", "--headless", "--mysql-port=3307"});
    EXPECT_EQ(dry.action, Options::Action::DryRun);
    EXPECT_TRUE(dry.verbose);
    EXPECT_EQ(dry.settings.mysqlPort, 3307u);
    EXPECT_EQ(Parse({"--help", "--check"}).action, Options::Action::Help);
    EXPECT_EQ(Parse({"--metrics-file", "/var/lib/node/z.prom"}).metricsFile,
              "/var/lib/node/z.prom");
    EXPECT_EQ(Parse({}).metricsFile, "");

    // The text names --check first although --dry-run was typed first: the order in the message
    // does not follow the command line.
    EXPECT_EQ(zv::test::ThrownText<OptionError>([] {
                  Parse({"--dry-run", "--check"});
              }),
              "options '--check' and '--dry-run' exclude each other");
    const Options explain = Parse({"--explain", "E1/A/2026/1001", "--verbose"});
    EXPECT_EQ(explain.action, Options::Action::Explain);
    ASSERT_TRUE(explain.explainOrder);
    EXPECT_EQ(OrderKeyText(*explain.explainOrder), "E1/A/2026/1001");
    EXPECT_EQ(zv::test::ThrownText<OptionError>([] { Parse({"--explain=E1/A/2026"}); }),
              "option '--explain' needs an order as COMPANY/SERIES/YEAR/NUMBER, such as "
              "1/A/2024/1234, not 'E1/A/2026'");
    EXPECT_EQ(zv::test::ThrownText<OptionError>([] {
                  Parse({"--explain", "E1/A/2026/1", "--cycles=1"});
              }),
              "option '--cycles' does not go with '--explain', which runs once and ends");
    const Options grants = Parse({"--grants-for=zv@10.0.%", "--print-grants"});
    EXPECT_EQ(grants.action, Options::Action::PrintGrants);
    EXPECT_EQ(grants.grantsFor, "zv@10.0.%");
    EXPECT_EQ(zv::test::ThrownText<OptionError>([] {
                  Parse({"--grants-for", "zv@%"});
              }),
              "option '--grants-for' goes only with '--print-grants'");
    EXPECT_EQ(zv::test::ThrownText<OptionError>([] {
                  Parse({"--print-grants", "--dry-run"});
              }),
              "options '--dry-run' and '--print-grants' exclude each other");
    EXPECT_EQ(zv::test::ThrownText<OptionError>([] {
                  Parse({"--check", "--cycles", "3"});
              }),
              "option '--cycles' does not go with '--check', which runs once and ends");
    // Each one is tried before and after a one-shot action, since a refusal that depended on the
    // order would let one of the two through.
    for (const char* running :
         {"--interval=5", "--metrics-file=/tmp/z.prom", "--minimized", "--maximized"}) {
        SCOPED_TRACE(running);
        EXPECT_THROW(Parse({"--dry-run", running}), OptionError);
        EXPECT_THROW(Parse({running, "--check"}), OptionError);
    }
}

TEST(Options, TheServicesActionsPassTheRunsOptionsWithAbsolutePaths) {
    const Options install =
        Parse({"--install-service", "--service-name", "zv-a", "--config", "site/config.ini",
               "--interval=500", "--mysql-library", "libmariadb.dll", "--verbose", "--headless"});
    EXPECT_EQ(install.action, Options::Action::InstallService);
    EXPECT_EQ(install.serviceName, "zv-a");
    // A service need not start in the directory it was installed from, so a relative path could
    // point elsewhere by then.
    const std::string config = (std::filesystem::current_path() / "site/config.ini").string();
    // A bare library name stays one: the system looks for it; --headless goes without saying.
    EXPECT_EQ(install.serviceArguments,
              (std::vector<std::string>{"--config", config, "--interval", "500", "--mysql-library",
                                        "libmariadb.dll", "--verbose"}));
    EXPECT_EQ(Parse({"--uninstall-service"}).serviceName, "zovudevoziz");
    EXPECT_EQ(Parse({"--service", "--config", "/c.ini"}).action, Options::Action::Service);

    // The keys hold pointers and the map sorts by their addresses, so the cases run in no fixed
    // order and none may depend on another.
    const std::map<std::vector<const char*>, std::string> refused = {
        {{"--install-service", "--cycles", "2"},
         "option '--cycles' does not go with '--install-service': a service runs until it is "
         "stopped, without a window"},
        {{"--service", "--minimized"},
         "option '--minimized' does not go with '--service': a service runs until it is "
         "stopped, without a window"},
        {{"--uninstall-service", "--config", "/c.ini"},
         "option '--config' does not go with '--uninstall-service'"},
        {{"--install-service", "--uninstall-service"},
         "options '--install-service' and '--uninstall-service' exclude each other"},
        {{"--check", "--service"}, "options '--service' and '--check' exclude each other"},
        {{"--service=yes"}, "option '--service' takes no value"},
    };
    for (const auto& [args, text] : refused)
        EXPECT_EQ(zv::test::ThrownText<OptionError>([&] { Parse(args); }), text);
}

TEST(Options, RefusesABadCommandLineInOneLine) {
    // Some numbers sit just past a limit: 0 for cycles, 0 and 65536 for a port whose range is 1 to
    // 65535. 2x, 2.5 and a leading space show that the whole value must be a plain whole number.
    // An empty value is refused like a missing one.
    const std::vector<std::vector<const char*>> bad = {
        {"--bogus"},
        {"-x"},
        {"config.ini"},
        {"--config"},
        {"--config", ""},
        {"--config="},
        {"--cycles", "0"},
        {"--cycles", "-1"},
        {"--cycles", "2x"},
        {"--interval", "0"},
        {"--interval", "99999999999"},
        {"--interval", " 5"},
        {"--mysql-port", "0"},
        {"--mysql-port", "65536"},
        {"--mysql-tls", "verify"},
        {"--mysql-timeout", "-1"},
        {"--mysql-connect-timeout", "86401"},
        {"--erp-timeout", "2.5"},
        {"--erp-login-timeout"},
        {"--mysql-tls="},
        {"--mysql-ca"},
        {"--headless=yes"},
        {"--minimized", "--maximized"},
        {"--check=yes"},
        {"--metrics-file"},
        {"--metrics-file="},
        {"--print-grants", "--grants-for", "@host"},
        {"--print-grants", "--interval", "5"},
    };
    for (const auto& args : bad) {
        std::string line;
        for (const char* a : args)
            line += std::string(a) + " ";
        SCOPED_TRACE(line);
        // Refused with a one-line text.
        EXPECT_EQ(zv::test::ThrownText<OptionError>([&] { Parse(args); }).find('\n'),
                  std::string::npos);
    }
}

// "--name VALUE" of each option the manual's OPTIONS section lists, in its order.
std::vector<std::string> ManualOptions() {
    // A page that cannot be opened yields no lines and so an empty list, which then fails the
    // comparison with the options of the program.
    std::ifstream page(zv::test::SourceDir() + "/man/zovudevoziz.1");
    std::vector<std::string> listed;
    std::string line;
    bool options = false;
    bool tagged = false;  // the line after .TP: the option and its value
    while (std::getline(page, line)) {
        if (line.starts_with(".SH"))
            options = line == ".SH OPTIONS";
        if (!options)
            continue;
        // Only the line straight after .TP is looked at, so bold text inside a description is not
        // taken for an option.
        if (tagged && (line.starts_with(".B ") || line.starts_with(".BI "))) {
            // .BI alternates its arguments with nothing between them: \-\-name " VALUE".
            std::string entry;
            bool quoted = false;
            // Starts behind the macro name. A line .BI \-\-config " FILE" gives --config FILE: the
            // backslashes and the space between the arguments go, the space inside the quotes
            // stays.
            for (std::size_t i = line.find(' ') + 1; i < line.size(); ++i) {
                if (line[i] == '"')
                    quoted = !quoted;
                else if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '-')
                    continue;  // \- is a hyphen
                else if (line[i] != ' ' || quoted)
                    entry += line[i];
            }
            listed.push_back(entry);
        }
        // Set at the end of each turn, so that it speaks of the line before when the next one is
        // read.
        tagged = line == ".TP";
    }
    return listed;
}

// "--name VALUE" of each option --help lists, in its order.
std::vector<std::string> HelpOptions() {
    std::vector<std::string> listed;
    std::istringstream help(UsageText("zovudevoziz"));
    std::string line;
    while (std::getline(help, line)) {
        // An option line starts with two spaces and its entry ends at the next double space: two
        // spaces, --config FILE, two spaces and a description give --config FILE. Without a second
        // gap the rest of the line is taken, so the help has to keep two spaces before each
        // description.
        if (line.starts_with("  --"))
            listed.push_back(line.substr(2, line.find("  ", 2) - 2));
    }
    return listed;
}

// The manual is written by hand: it must list what --help lists, which the table gives.
TEST(Options, TheManualListsTheOptionsHelpLists) {
    const std::vector<std::string> manual = ManualOptions();
    EXPECT_EQ(manual, HelpOptions());
    // The two lists could agree and both be short, say when the help's layout changes and lines
    // are missed; the size of the table rules that out.
    EXPECT_EQ(manual.size(), OptionTable().size());
}

// The exit statuses the manual's EXIT STATUS section lists: the tag after each .TP.
std::set<int> ManualExitStatuses() {
    std::ifstream page(zv::test::SourceDir() + "/man/zovudevoziz.1");
    std::set<int> listed;
    std::string line;
    bool section = false;
    bool tagged = false;
    while (std::getline(page, line)) {
        if (line.starts_with(".SH"))
            section = line == ".SH EXIT STATUS";
        // stoi throws on a line that does not begin with a number, so in this section the tag
        // after .TP has to be the bare status, without a macro before it.
        if (section && tagged)
            listed.insert(std::stoi(line));
        tagged = section && line == ".TP";
    }
    return listed;
}

// The exit statuses --help names after "Exit status": each number that stands as a word.
std::set<int> HelpExitStatuses() {
    const std::string help = UsageText("zovudevoziz");
    const std::size_t at = help.find("Exit status");
    std::set<int> named;
    if (at == std::string::npos)
        return named;
    // Everything from the heading to the end of the help is searched, so a number in any text
    // added after it would count as an exit status.
    const std::string part = help.substr(at);
    // The character after a number is only looked at, not used up, because it may also be the one
    // that must stand before the next: in "0 1 2" the middle 1 would be skipped otherwise. Digits
    // inside a word such as x2 do not match.
    const std::regex status(R"((?:^|[\s:,(])([0-9]+)(?=[\s,.;:)]|$))");
    for (std::sregex_iterator it(part.begin(), part.end(), status), end; it != end; ++it)
        named.insert(std::stoi((*it)[1]));
    return named;
}

// The manual's exit statuses are those --help names, which the program's table gives.
TEST(Options, TheManualListsTheExitStatusesHelpNames) {
    const std::set<int> manual = ManualExitStatuses();
    // Both readers give an empty set when they find nothing, and two empty sets would be equal.
    ASSERT_FALSE(manual.empty());
    EXPECT_EQ(manual, HelpExitStatuses());
}

}  // namespace
}  // namespace zv::app
