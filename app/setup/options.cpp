/*
 * Turns the command line into an Options object, driven by the option table. Construction first
 * applies the table's defaults; ParseOptions then reads and applies each argument in turn, noting
 * which options were given and which an installed service must receive. Rules about combinations
 * are checked after the last argument, so they do not depend on the order of the options. Bad
 * input ends in an OptionError whose message names the option or argument at fault.
 */
#include "app/setup/options.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/setup/exit_status.h"
#include "app/setup/option_table.h"
#include "db/text.h"

namespace zv::app {

namespace {

// The value of `option` read as its kind asks; throws OptionError naming the option.
OptionValue Read(const OptionSpec& option, std::string text) {
    // The text is kept beside the number because the messages below quote it and PassedOn needs it
    // as it was given.
    OptionValue value{std::move(text)};
    const std::string name(option.name);
    switch (option.kind) {
        case ValueKind::Number:
        case ValueKind::Seconds: {
            const auto number = ParseNumber<long long>(value.text);
            // Both bounds are allowed: --mysql-port takes 1 and 65535 but refuses 0 and 65536.
            // Text that is not a number fails the first test, before the result is dereferenced.
            if (!number || *number < option.low || *number > option.high) {
                throw OptionError("option '" + name + "' needs a whole number from " +
                                  std::to_string(option.low) + " to " +
                                  std::to_string(option.high) + ", not '" + value.text + "'");
            }
            value.number = *number;
            break;
        }
        case ValueKind::Choice: {
            const std::vector<std::string> choices = option.choices();
            const auto at = std::ranges::find(choices, value.text);
            if (at == choices.end()) {
                throw OptionError("option '" + name + "' needs one of " + Listed(choices, ", ") +
                                  ", not '" + value.text + "'");
            }
            // The apply function uses this place as an index, so it relies on the choices keeping
            // their order.
            value.number = at - choices.begin();
            break;
        }
        default:
            break;
    }
    return value;
}

// As an installed service is to get the value: a file made absolute, as a service does not
// start in the directory it was installed from; a bare library name stays one, for the system
// to look for.
std::string PassedOn(const OptionSpec& option, const std::string& text) {
    // "libmysqlclient.so" has no parent path and stays as it is, while "lib/libmysqlclient.so" is
    // made absolute against the current directory.
    const std::filesystem::path path(text);
    if (option.kind == ValueKind::Path ||
        (option.kind == ValueKind::Library && path.has_parent_path())) {
        return std::filesystem::absolute(path).string();
    }
    return text;
}

std::string Quoted(std::string_view name) {
    return "'" + std::string(name) + "'";
}

// The first two given of `group`, in the table's order.
std::vector<const OptionSpec*> OfGroup(const std::vector<const OptionSpec*>& given,
                                       OptionGroup group) {
    std::vector<const OptionSpec*> found;
    // Walking the table instead of `given` makes messages independent of the order typed:
    // "--dry-run --check" is reported as '--check' and '--dry-run'.
    for (const OptionSpec& option : OptionTable()) {
        if (option.group == group && std::ranges::find(given, &option) != given.end())
            found.push_back(&option);
    }
    return found;
}

// The first option given that has the trait, in command-line order, or null when none has it.
const OptionSpec* WithTrait(const std::vector<const OptionSpec*>& given, unsigned trait) {
    const auto at = std::ranges::find_if(
        given, [trait](const OptionSpec* option) { return (option->traits & trait) != 0; });
    return at == given.end() ? nullptr : *at;
}

// What the options given together may not do.
void CheckTogether(const Options& options, const std::vector<const OptionSpec*>& given) {
    // Tests the resulting settings, not the options given, because the rule depends on the TLS
    // mode's value. An empty path means the option was not given, as the parser refuses empty
    // values.
    if (!options.settings.mysqlCa.empty() && !Verifies(options.settings.mysqlTls)) {
        throw OptionError(
            "option '--mysql-ca' needs '--mysql-tls verify-ca' or '--mysql-tls verify-identity'");
    }
    // OptionGroup::None is left out, since its options may be combined freely.
    for (const OptionGroup group :
         {OptionGroup::Show, OptionGroup::OneShot, OptionGroup::Service}) {
        const auto both = OfGroup(given, group);
        if (both.size() > 1) {
            throw OptionError("options " + Quoted(both[0]->name) + " and " + Quoted(both[1]->name) +
                              " exclude each other");
        }
    }
    const auto oneShot = OfGroup(given, OptionGroup::OneShot);
    const auto service = OfGroup(given, OptionGroup::Service);
    if (!oneShot.empty()) {
        // Options such as --interval would have no effect on a run that ends by itself, so they
        // are refused instead of ignored.
        if (const OptionSpec* running = WithTrait(given, kRunningOnly)) {
            throw OptionError("option " + Quoted(running->name) + " does not go with " +
                              Quoted(oneShot[0]->name) + ", which runs once and ends");
        }
        // The loop above compares options within one group only; this catches a pair across two
        // groups, such as --check with --install-service.
        if (!service.empty()) {
            throw OptionError("options " + Quoted(service[0]->name) + " and " +
                              Quoted(oneShot[0]->name) + " exclude each other");
        }
    }
    if (!service.empty()) {
        const std::string action(service[0]->name);
        if (const OptionSpec* windowed = WithTrait(given, kNotForService)) {
            throw OptionError("option " + Quoted(windowed->name) + " does not go with " +
                              Quoted(action) +
                              ": a service runs until it is stopped, without a window");
        }
        // The service's name is all that uninstalling needs.
        const OptionSpec* passed = WithTrait(given, kPassedOn);
        // --service-name lacks the kPassedOn trait and therefore remains allowed here.
        if (options.action == Options::Action::UninstallService && passed) {
            throw OptionError("option " + Quoted(passed->name) +
                              " does not go with '--uninstall-service'");
        }
    }
    for (const OptionSpec* option : given) {
        // Both sides are pointers into the option table, so comparing addresses is enough.
        if (!option->onlyWith.empty() &&
            std::ranges::find(given, FindOption(option->onlyWith)) == given.end()) {
            throw OptionError("option " + Quoted(option->name) + " goes only with " +
                              Quoted(option->onlyWith));
        }
    }
}

}  // namespace

// Defaults take the same path as typed values, range check included. They are recorded neither as
// given nor as service arguments, so they cannot trip CheckTogether.
Options::Options() {
    for (const OptionSpec& option : OptionTable()) {
        if (!option.byDefault.empty())
            option.apply(*this, Read(option, std::string(option.byDefault)));
    }
}

// The arguments must come without the program's name, because the first element is already read as
// an option.
Options ParseOptions(std::span<const char* const> args) {
    Options options;
    std::vector<const OptionSpec*> given;  // in the order given, each once
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::optional<std::string_view> inlineValue;
        // Only the first equals sign splits, so a value may contain others: "--erp-driver=a=b"
        // gives "a=b".
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        const OptionSpec* option = FindOption(arg);
        if (!option) {
            throw OptionError(
                std::string(arg.starts_with("-") ? "unknown option '" : "unexpected argument '") +
                std::string(arg) + "'; see --help");
        }
        OptionValue value;
        if (option->kind == ValueKind::Flag) {
            // Even "--verbose=" is refused: the inline value is present though empty.
            if (inlineValue)
                throw OptionError("option " + Quoted(arg) + " takes no value");
        } else {
            std::string_view text;
            if (inlineValue) {
                text = *inlineValue;
            } else if (i + 1 < args.size()) {
                // Advancing the index consumes the value, so the loop does not read it again as an
                // option.
                text = args[++i];
            }
            // Covers a missing last value, "--config=" and an empty argument alike.
            if (text.empty())
                throw OptionError("option " + Quoted(arg) + " needs a value");
            value = Read(*option, std::string(text));
        }
        // Runs for every occurrence, so the last value of a repeated option wins.
        option->apply(options, value);
        // Returning here skips CheckTogether, so --help works even beside options that exclude
        // each other.
        if (option->traits & kAtOnce)
            return options;
        if (std::ranges::find(given, option) == given.end())
            given.push_back(option);
        // Repeats are appended too, in order, so the service ends up with the same last value.
        // "--interval=500" is passed on as two arguments, "--interval" and "500".
        if (option->traits & kPassedOn) {
            options.serviceArguments.emplace_back(option->name);
            if (option->kind != ValueKind::Flag)
                options.serviceArguments.push_back(PassedOn(*option, value.text));
        }
    }
    CheckTogether(options, given);
    return options;
}

std::string UsageText(const std::string& program) {
    return "Usage: " + program + R"( [OPTION]...
Copies pending customer orders from the ERP database into the production database.
Production host, user and password and the ERP connection string come from config.ini.
An option's value follows it or an equals sign (--interval=500).

)" + OptionHelp() +
           "\n" + ExitStatusHelp();
}

// ZV_VERSION must be a string literal, since it is joined to its neighbours at compile time.
std::string VersionText(const std::string& program) {
    return program + " " ZV_VERSION "\n";
}

}  // namespace zv::app
