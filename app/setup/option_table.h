#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zv::app {

struct Options;

// What an option takes after it.
enum class ValueKind {
    Flag,     // nothing
    Number,   // a whole number in [low, high]
    Seconds,  // a deadline in whole seconds in [low, high], 0 for none
    Path,     // a file; made absolute for an installed service
    Library,  // a file, or a bare name the system looks for
    Text,
    Choice,  // one of the option's choices
};

// What an option is beside its value.
enum OptionTrait : unsigned {
    kRunningOnly = 1u << 0,    // only a running program heeds it: the one-shot runs refuse it
    kPassedOn = 1u << 1,       // an installed service runs with it
    kNotForService = 1u << 2,  // a service cannot heed it: it runs until stopped, without a window
    kAtOnce = 1u << 3,         // answered at once: nothing after it is read
};

// Options of one group exclude each other.
enum class OptionGroup { None, Show, OneShot, Service };

// A value as given and, for a number or a choice, as read.
struct OptionValue {
    std::string text;
    long long number = 0;  // Number, Seconds; the place among the choices for Choice
};

// One option of the command line: the one place that says what it takes, what it sets, its
// default and range, what --help says of it and what goes with it.
struct OptionSpec {
    std::string_view name;  // "--interval"
    ValueKind kind = ValueKind::Flag;
    std::string_view valueName = {};  // "MS"; empty for a flag
    std::string_view help = {};       // one sentence, wrapped by --help
    unsigned traits = 0;
    OptionGroup group = OptionGroup::None;
    std::string_view onlyWith = {};  // the option it needs beside it
    long long low = 0;               // Number, Seconds
    long long high = 0;
    void (*apply)(Options&, const OptionValue&) = nullptr;
    // The value as given on the command line that applies when the option is not given, and
    // that --help shows; empty: none.
    std::string_view byDefault = {};
    std::vector<std::string> (*choices)() = nullptr;  // Choice
};

// Every option, in the order --help and the manual list them.
std::span<const OptionSpec> OptionTable();

// The option named `name` ("--interval"); null when there is none.
const OptionSpec* FindOption(std::string_view name);

// The lines --help gives for the options, each "  --name VALUE  help (default ...)" wrapped.
std::string OptionHelp();

}  // namespace zv::app
