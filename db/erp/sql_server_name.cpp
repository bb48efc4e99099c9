/*
 * Copies the name character by character; a]b becomes [a]]b].
 */
#include "db/erp/sql_server_name.h"

namespace zv {

std::string BracketName(std::string_view name) {
    std::string quoted = "[";
    for (const char c : name) {
        quoted += c;
        if (c == ']')
            quoted += c;
    }
    return quoted + "]";
}

}  // namespace zv
