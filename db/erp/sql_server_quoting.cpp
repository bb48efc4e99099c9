#include "db/erp/sql_server_quoting.h"

namespace zv {

namespace {

// `text` between `open` and `close`, each `close` inside doubled.
std::string Enclosed(std::string_view text, char open, char close) {
    std::string quoted(1, open);
    for (const char c : text) {
        quoted += c;
        if (c == close)
            quoted += c;
    }
    return quoted + close;
}

}  // namespace

std::string BracketName(std::string_view name) {
    return Enclosed(name, '[', ']');
}

std::string SqlServerText(std::string_view text) {
    return Enclosed(text, '\'', '\'');
}

}  // namespace zv
