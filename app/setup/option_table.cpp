/*
 * Holds the command line as data: one table row per option gives its name, the kind and range of
 * its value, its traits and the function that stores the value in Options. ParseOptions finds a
 * row by name, reads the value as the row's kind asks and calls its apply function; the Options
 * constructor does the same for rows with a default, and OptionHelp prints the rows. An apply
 * function therefore receives a number already checked against its range. Rows are identified by
 * address, since the checks in options.cpp compare pointers into this one table.
 */
#include "app/setup/option_table.h"

#include <array>
#include <limits>

#include "app/setup/options.h"
#include "db/text.h"

namespace zv::app {

namespace {

// It is a long long to match the bounds in OptionSpec. As an upper bound it lets --cycles narrow
// its number to int without loss; OptionHelp also takes it as the sign that a number has no upper
// limit worth mentioning.
constexpr long long kIntMax = std::numeric_limits<int>::max();
// A deadline protects nothing beyond a day.
constexpr long long kDay = 24 * 60 * 60;

using O = Options;
using V = OptionValue;

// The order matters: --mysql-tls stores kTlsModes[v.number], where v.number is the place of the
// given name among TlsNames(). Preferred stands at place 1, so the default "preferred" is read as
// 1 and selects it. The names in --help follow the same order.
constexpr MysqlTlsMode kTlsModes[] = {MysqlTlsMode::Disabled, MysqlTlsMode::Preferred,
                                      MysqlTlsMode::Required, MysqlTlsMode::VerifyCa,
                                      MysqlTlsMode::VerifyIdentity};

// The names are built by walking kTlsModes, so a name and its mode share one place. Keep it that
// way: a separately written list could select the wrong mode without any error.
std::vector<std::string> TlsNames() {
    std::vector<std::string> names;
    for (const MysqlTlsMode mode : kTlsModes)
        names.emplace_back(TlsModeName(mode));
    return names;
}

// An action's option: it sets what the program does.
template <Options::Action action>
void Act(O& o, const V&) {
    // A later action overwrites an earlier one, but no such pair survives parsing: CheckTogether
    // refuses two actions of the one-shot and service groups, and --help and --version end the
    // parsing as soon as they are applied.
    o.action = action;
}

// The array deduces its length, so a new option needs only a new row, placed where --help should
// list it. The fields must be named in the order OptionSpec declares them. Every row needs an
// apply function, which is called without a null test. A Number or Seconds row also needs its
// range, because low and high both default to 0 and would admit only 0; a Choice row needs its
// choices function.
const std::array kOptions = {
    OptionSpec{
        .name = "--check",
        .kind = ValueKind::Flag,
        .help = "check the configuration, both databases, the production tables, the rights a "
                "cycle needs and the lock; write nothing, and end",
        .group = OptionGroup::OneShot,
        .apply = Act<O::Action::Check>,
    },
    OptionSpec{
        .name = "--dry-run",
        .kind = ValueKind::Flag,
        .help = "run one cycle without the lock and roll it back: print what it would write "
                "(with --verbose, the keys of the rows) and the rows it would hold back, and end",
        .group = OptionGroup::OneShot,
        .apply = Act<O::Action::DryRun>,
    },
    OptionSpec{
        .name = "--print-grants",
        .kind = ValueKind::Flag,
        .help = "print the GRANT statements the production account needs, and the SELECT "
                "rights the ERP login needs in SQL Server's syntax, and end",
        .group = OptionGroup::OneShot,
        .apply = Act<O::Action::PrintGrants>,
    },
    OptionSpec{
        .name = "--grants-for",
        .kind = ValueKind::Text,
        .valueName = "USER@HOST",
        .help = "with --print-grants, the production account to grant to (default: the user of "
                "config.ini at any host, '%'); the host follows the last @",
        .onlyWith = "--print-grants",
        .apply =
            [](O& o, const V& v) {
                // Refuses an empty user, as in "@localhost". The parser has already refused an
                // empty value, so the text has at least one character here.
                if (v.text.starts_with('@'))
                    throw OptionError("option '--grants-for' needs USER@HOST, not '" + v.text +
                                      "'");
                // The account is kept whole. This option sets no action of its own; its onlyWith
                // field makes CheckTogether insist on --print-grants beside it.
                o.grantsFor = v.text;
            },
    },
    OptionSpec{
        .name = "--explain",
        .kind = ValueKind::Text,
        .valueName = "ORDER",
        .help = "tell where the order ORDER stands, COMPANY/SERIES/YEAR/NUMBER as the ERP keys "
                "it (1/A/2024/1234), what the next cycle would do with it and which of its rows "
                "it would hold back; write nothing, and end",
        .group = OptionGroup::OneShot,
        .apply =
            [](O& o, const V& v) {
                // The result is stored before it is tested. That does no harm to a caller, because
                // the exception below discards the Options object that ParseOptions is filling.
                o.explainOrder = ParseOrderKey(v.text);
                if (!o.explainOrder) {
                    throw OptionError(
                        "option '--explain' needs an order as COMPANY/SERIES/YEAR/NUMBER, such "
                        "as 1/A/2024/1234, not '" +
                        v.text + "'");
                }
                // The action is set by hand because Act ignores the option's value, and this
                // option has both a key to store and an action to choose.
                o.action = O::Action::Explain;
            },
    },
    OptionSpec{
        .name = "--metrics-file",
        .kind = ValueKind::Path,
        .valueName = "PATH",
        .help = "after every cycle, write metrics for Prometheus's node_exporter (textfile "
                "collector) to PATH, replaced atomically",
        .traits = kRunningOnly | kPassedOn,
        .apply = [](O& o, const V& v) { o.metricsFile = v.text; },
    },
    OptionSpec{
        .name = "--config",
        .kind = ValueKind::Path,
        .valueName = "FILE",
        .help = "read FILE instead of config.ini beside the executable (for one installed "
                "under /usr, ~/.config/zovudevoziz/config.ini)",
        .traits = kPassedOn,
        .apply = [](O& o, const V& v) { o.settings.configFile = v.text; },
    },
    OptionSpec{
        .name = "--headless",
        .kind = ValueKind::Flag,
        .help = "run without a window; errors go to standard error",
        .apply = [](O& o, const V&) { o.headless = true; },
    },
    OptionSpec{
        .name = "--interval",
        .kind = ValueKind::Number,
        .valueName = "MS",
        .help = "milliseconds between cycles",
        .traits = kRunningOnly | kPassedOn,
        .low = 1,
        .high = kIntMax,
        .apply = [](O& o,
                    const V& v) { o.settings.interval = std::chrono::milliseconds(v.number); },
        .byDefault = "10000",
    },
    OptionSpec{
        .name = "--cycles",
        .kind = ValueKind::Number,
        .valueName = "N",
        .help = "end after the N-th cycle, failed ones included",
        .traits = kRunningOnly | kNotForService,
        .low = 1,
        .high = kIntMax,
        .apply = [](O& o, const V& v) { o.cycles = static_cast<int>(v.number); },
    },
    OptionSpec{
        .name = "--mysql-library",
        .kind = ValueKind::Library,
        .valueName = "PATH",
        .help = "MySQL or MariaDB client library to load",
        .traits = kPassedOn,
        .apply = [](O& o, const V& v) { o.settings.mysqlLibrary = v.text; },
    },
    OptionSpec{
        .name = "--mysql-port",
        .kind = ValueKind::Number,
        .valueName = "N",
        .help = "TCP port of the production server",
        .traits = kPassedOn,
        .low = 1,
        .high = 65535,
        .apply = [](O& o, const V& v) { o.settings.mysqlPort = static_cast<unsigned>(v.number); },
        .byDefault = "3306",
    },
    OptionSpec{
        .name = "--mysql-tls",
        .kind = ValueKind::Choice,
        .valueName = "MODE",
        .help = "TLS on the production link",
        .traits = kPassedOn,
        .apply = [](O& o, const V& v) { o.settings.mysqlTls = kTlsModes[v.number]; },
        .byDefault = "preferred",
        .choices = TlsNames,
    },
    OptionSpec{
        .name = "--mysql-ca",
        .kind = ValueKind::Path,
        .valueName = "FILE",
        .help = "CA bundle for verify-ca and verify-identity (default: the system's CA store)",
        .traits = kPassedOn,
        .apply = [](O& o, const V& v) { o.settings.mysqlCa = v.text; },
    },
    OptionSpec{
        .name = "--mysql-connect-timeout",
        .kind = ValueKind::Seconds,
        .valueName = "SECONDS",
        .help = "give up a production host that does not answer a connect within SECONDS; the "
                "next host is tried",
        .traits = kPassedOn,
        .low = 0,
        .high = kDay,
        .apply =
            [](O& o, const V& v) {
                // The number lies between 0 and 86400 here. A 0 is stored as it is and stands for
                // no limit, as --help says of each Seconds option with a default.
                o.settings.mysqlConnectTimeout = std::chrono::seconds(v.number);
            },
        .byDefault = "10",
    },
    OptionSpec{
        .name = "--mysql-timeout",
        .kind = ValueKind::Seconds,
        .valueName = "SECONDS",
        .help = "give up the production link when the server does not answer or take data "
                "within SECONDS; keep it above the longest wait for a lock that a statement may "
                "have",
        .traits = kPassedOn,
        .low = 0,
        .high = kDay,
        .apply = [](O& o, const V& v) { o.settings.mysqlTimeout = std::chrono::seconds(v.number); },
        .byDefault = "60",
    },
    OptionSpec{
        .name = "--erp-login-timeout",
        .kind = ValueKind::Seconds,
        .valueName = "SECONDS",
        .help = "give up an ERP login after SECONDS",
        .traits = kPassedOn,
        .low = 0,
        .high = kDay,
        .apply = [](O& o,
                    const V& v) { o.settings.erpLoginTimeout = std::chrono::seconds(v.number); },
        .byDefault = "15",
    },
    OptionSpec{
        .name = "--erp-timeout",
        .kind = ValueKind::Seconds,
        .valueName = "SECONDS",
        .help = "give up an ERP statement, or a call of the ERP connection, after SECONDS; a "
                "time-out that passes closes the link, and the next cycle connects again",
        .traits = kPassedOn,
        .low = 0,
        .high = kDay,
        .apply = [](O& o, const V& v) { o.settings.erpTimeout = std::chrono::seconds(v.number); },
        .byDefault = "30",
    },
    OptionSpec{
        .name = "--erp-driver",
        .kind = ValueKind::Text,
        .valueName = "NAME",
        .help = "ODBC driver for an ERP connection string in the ADO form",
        .traits = kPassedOn,
        .apply = [](O& o, const V& v) { o.settings.erpDriver = v.text; },
        .byDefault = "FreeTDS",
    },
    OptionSpec{
        .name = "--codepage",
        .kind = ValueKind::Text,
        .valueName = "NAME",
        .help = "8-bit code page of config.ini and of ERP text",
        .traits = kPassedOn,
        .apply = [](O& o, const V& v) { o.codePage = v.text; },
        .byDefault = "CP1252",
    },
    OptionSpec{
        .name = "--verbose",
        .kind = ValueKind::Flag,
        .help = "write one summary line per cycle to standard error; with --dry-run, list the "
                "keys of the rows",
        .traits = kPassedOn,
        .apply = [](O& o, const V&) { o.verbose = true; },
    },
    OptionSpec{
        .name = "--minimized",
        .kind = ValueKind::Flag,
        .help = "show the window minimised",
        .traits = kRunningOnly | kNotForService,
        .group = OptionGroup::Show,
        .apply = [](O& o, const V&) { o.show = ShowCommand::Minimized; },
    },
    OptionSpec{
        .name = "--maximized",
        .kind = ValueKind::Flag,
        .help = "show the window maximised",
        .traits = kRunningOnly | kNotForService,
        .group = OptionGroup::Show,
        .apply = [](O& o, const V&) { o.show = ShowCommand::Maximized; },
    },
    OptionSpec{
        .name = "--install-service",
        .kind = ValueKind::Flag,
        .help = "Windows: install the program as a service that starts with the system and runs "
                "with the options given here (--config, --interval, ...), and end",
        .group = OptionGroup::Service,
        .apply = Act<O::Action::InstallService>,
    },
    OptionSpec{
        .name = "--uninstall-service",
        .kind = ValueKind::Flag,
        .help = "Windows: stop and remove the service, and end",
        .group = OptionGroup::Service,
        .apply = Act<O::Action::UninstallService>,
    },
    OptionSpec{
        .name = "--service-name",
        .kind = ValueKind::Text,
        .valueName = "NAME",
        .help = "the service's name",
        .apply = [](O& o, const V& v) { o.serviceName = v.text; },
        .byDefault = "zovudevoziz",
    },
    OptionSpec{
        .name = "--service",
        .kind = ValueKind::Flag,
        .help = "Windows: run under the service control manager, as the installed service does; "
                "errors go to the .log file beside its config.ini",
        .group = OptionGroup::Service,
        .apply = Act<O::Action::Service>,
    },
    OptionSpec{
        .name = "--help",
        .kind = ValueKind::Flag,
        .help = "show this help and exit",
        .traits = kAtOnce,
        .apply = Act<O::Action::Help>,
    },
    OptionSpec{
        .name = "--version",
        .kind = ValueKind::Flag,
        .help = "show the version and exit",
        .traits = kAtOnce,
        .apply = Act<O::Action::Version>,
    },
};

// The column where help texts start, counted from 0: the option's name and value name have to fit
// into the 25 characters before it, or they get a line of their own.
constexpr std::size_t kHelpColumn = 25;
// The longest line allowed, indent included, which leaves 94 - 25 = 69 characters of help on each
// line.
constexpr std::size_t kHelpWidth = 94;

// `text` in lines of at most kHelpWidth, each after kHelpColumn blanks but the first, which
// goes on from `line`.
void Wrap(std::string& out, std::string line, std::string_view text) {
    // The caller passes `line` already padded to kHelpColumn characters. Its length then tells
    // whether it holds a word yet: exactly 25 means only the head or the indent, more means some
    // help text.
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view word = text.substr(at, end - at);
        // The 1 counts the blank before the word. On a line of 90 characters a word of 3 still
        // fits (90 + 1 + 3 = 94), while one of 4 would make 95 and starts a new line. A line
        // without a word takes any word, so one longer than 69 characters overruns the width
        // instead of being cut or looping for ever.
        if (line.size() > kHelpColumn && line.size() + 1 + word.size() > kHelpWidth) {
            out += line + "\n";
            line.assign(kHelpColumn, ' ');
        } else if (line.size() > kHelpColumn) {
            // Only a word that follows another needs the blank; the first one starts right at the
            // help column.
            line += ' ';
        }
        line += word;
        // Steps over the blank. After the last word this is text.size() + 1, which ends the loop.
        at = end + 1;
    }
    // The last line is still pending when the loop ends. An empty text also gets here and prints
    // its head alone.
    out += line + "\n";
}

}  // namespace

// The span refers to the static table, so it and pointers to its rows stay valid after the call
// and can be kept while parsing.
std::span<const OptionSpec> OptionTable() {
    return kOptions;
}

// The whole name must match, case included: "--inter" does not find "--interval". The result
// points into the table itself, not to a copy, so it can be compared with the address of a row
// from OptionTable().
const OptionSpec* FindOption(std::string_view name) {
    for (const OptionSpec& option : kOptions) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

std::string OptionHelp() {
    std::string out;
    for (const OptionSpec& option : kOptions) {
        std::string head = "  " + std::string(option.name);
        if (!option.valueName.empty())
            head += " " + std::string(option.valueName);
        std::string help(option.help);
        // The choices come from the same function the parser checks against, so --help offers just
        // the values that are accepted.
        if (option.choices)
            help += ": " + Listed(option.choices(), " or ");
        // Range and limit notes appear only inside the default's brackets. --cycles has no
        // default, so its lower bound of 1 is not printed.
        if (!option.byDefault.empty()) {
            help += " (default " + std::string(option.byDefault);
            // For --mysql-timeout this gives "(default 60; 0: no limit)".
            if (option.kind == ValueKind::Seconds)
                help += "; 0: no limit";
            // --interval ends in "(default 10000, at least 1)". --mysql-port has the upper bound
            // 65535 instead of kIntMax, so it shows "(default 3306)" alone.
            if (option.kind == ValueKind::Number && option.high == kIntMax)
                help += ", at least " + std::to_string(option.low);
            help += ")";
        }
        // At least two blanks must separate the head from its help. "  --erp-timeout SECONDS" has
        // 23 characters and stays on the line; "  --grants-for USER@HOST" has 24, so it is printed
        // alone and its help starts on the next line.
        if (head.size() + 1 >= kHelpColumn) {
            out += head + "\n";
            head.clear();
        }
        // This only ever lengthens the head, to the width Wrap relies on: it holds at most 23
        // characters here, or none after the clear, which then gives a plain indent.
        head.resize(kHelpColumn, ' ');
        Wrap(out, head, help);
    }
    return out;
}

}  // namespace zv::app
