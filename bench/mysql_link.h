#pragma once

#include <mysql.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zv::bench {

struct MysqlSettings {
    std::string host;
    unsigned port = 3306;
    std::string user;
    std::string password;
    std::string database = "manufab";
};

// One connection through Connector/C, linked directly; character set "utf8" as the program's.
class MysqlLink {
  public:
    explicit MysqlLink(const MysqlSettings& settings);
    ~MysqlLink();
    MysqlLink(const MysqlLink&) = delete;
    MysqlLink& operator=(const MysqlLink&) = delete;

    // Sends one statement and drops any result it has.
    void Run(std::string_view sql);
    // Sends a query, transfers its whole result and returns its number of rows.
    std::uint64_t Count(std::string_view sql);
    // The first column of the first row of a query, or "" when it has none.
    std::string Scalar(std::string_view sql);
    std::uint64_t AffectedRows() const;
    unsigned long ThreadId() const;
    // Appends `utf8` escaped for a quoted literal to `out`; `scratch` only grows, so once both
    // have room nothing is allocated.
    void AppendEscaped(std::string& out, std::vector<char>& scratch, std::string_view utf8) const;

  private:
    [[noreturn]] void Raise() const;
    MYSQL* mysql_;
};

}  // namespace zv::bench
