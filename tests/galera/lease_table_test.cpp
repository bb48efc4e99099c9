// The lease table that the package ships (and the private servers are made from) is the one the
// program tells a site to create.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "db/production/lease.h"
#include "tests/support/servers.h"

namespace zv::test {
namespace {

// Blanks collapsed, and none just inside parentheses: how a statement is laid out over lines
// changes nothing.
std::string Normalised(const std::string& sql) {
    std::string out;
    for (char c : sql) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (blank) {
            if (!out.empty() && out.back() != ' ' && out.back() != '(')
                out.push_back(' ');
        } else {
            if (c == ')' && !out.empty() && out.back() == ' ')
                out.pop_back();
            out.push_back(c);
        }
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

TEST(LeaseTable, TheShippedSchemaCreatesItAsTheProgramSaysItMustBe) {
    std::ifstream file(SourceDir() + "/dist/sql/lease.sql", std::ios::binary);
    ASSERT_TRUE(file) << "dist/sql/lease.sql cannot be read";
    std::stringstream text;
    text << file.rdbuf();
    const std::string sql = text.str();
    const auto start = sql.find(std::string("CREATE TABLE ") + kLeaseTable + " ");
    ASSERT_NE(start, std::string::npos) << "lease.sql creates no table " << kLeaseTable;
    const auto end = sql.find(';', start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(Normalised(sql.substr(start, end - start)), kLeaseTableDdl);
}

}  // namespace
}  // namespace zv::test
