#include "bench/statement_log.h"

#include <filesystem>
#include <fstream>
#include <regex>

#include "bench/mysql_link.h"
#include "platform/error.h"

namespace zv::bench {

std::map<unsigned long, std::vector<std::string>> CaptureStatements(
    MysqlLink& admin, const std::string& file, const std::function<void()>& action) {
    // The path is ours (a temporary directory), never outside input.
    admin.Run("SET GLOBAL log_output = 'FILE'");
    admin.Run("SET GLOBAL general_log_file = '" + file + "'");
    admin.Run("SET GLOBAL general_log = 1");
    try {
        action();
    } catch (...) {
        admin.Run("SET GLOBAL general_log = 0");
        throw;
    }
    admin.Run("SET GLOBAL general_log = 0");

    // "<time>\t<id> <command>\t<argument>" or "\t\t<id> ..."; other lines continue the last.
    // Only the head is matched: the library's regex recurses once a character, and an argument
    // holds a whole multi-row INSERT.
    static const std::regex entry(R"(^(?:\d{6} [ \d]\d:\d\d:\d\d\t|\t\t)\s*(\d+) ([^\t]+)\t)");
    constexpr std::size_t kLongestHead = 64;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Error("the server wrote no general log to " + file);
    std::map<unsigned long, std::vector<std::string>> statements;
    std::vector<std::string>* last = nullptr;
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
        const std::string head = line.substr(0, kLongestHead);
        if (std::regex_search(head, match, entry)) {
            last = nullptr;
            const unsigned long id = std::stoul(match[1]);
            if (match[2] == "Query" && id != admin.ThreadId()) {
                last = &statements[id];
                last->push_back(line.substr(static_cast<std::size_t>(match.length(0))));
            }
        } else if (last != nullptr) {
            last->back() += "\n" + line;
        }
    }
    std::filesystem::remove(file);
    return statements;
}

}  // namespace zv::bench
