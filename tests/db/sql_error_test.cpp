// Which failures mean the link to the server is gone: those have the connection opened anew.
#include "db/production/sql_error.h"

#include <gtest/gtest.h>

#include "platform/error.h"

namespace zv {
namespace {

TEST(SqlError, OnlyErrorsThatEndTheSessionAreALostLink) {
    const struct {
        int number;
        bool lost;
    } cases[] = {{2006, true},  {2013, true},  {2055, true},  {2026, true},  {1053, true},
                 {1927, true},  {4031, true},  {1146, false}, {1062, false}, {2003, false},
                 {2002, false}, {1045, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(LinkLostNumber(c.number), c.lost);
        const SqlError error("SQL Error: x", c.number);
        EXPECT_EQ(error.LinkLost(), c.lost);
        EXPECT_EQ(error.kind(), c.lost ? Error::Kind::LinkLost : Error::Kind::Refused);
        EXPECT_EQ(error.Number(), c.number);
    }
    EXPECT_FALSE(Error("Cannot connect to SQL server").LinkLost());
    EXPECT_EQ(Error("x").kind(), Error::Kind::Failed);
}

// 1213 is rolled back for another transaction, 1047 a node that cannot take statements, 2026
// a TLS link that dropped on a session but a handshake or certificate refused at connect.
TEST(SqlError, KindFollowsTheNumberAndWhereItCame) {
    using K = Error::Kind;
    const struct {
        int number;
        K session;
        K connect;
    } cases[] = {{1213, K::Conflict, K::Conflict}, {1047, K::Unavailable, K::Unavailable},
                 {2026, K::LinkLost, K::Refused},  {2013, K::LinkLost, K::LinkLost},
                 {1045, K::Refused, K::Refused},   {2003, K::Refused, K::Refused}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(SessionErrorKind(c.number), c.session);
        EXPECT_EQ(SqlError("SQL Error: x", c.number).kind(), c.session);
        EXPECT_EQ(ConnectErrorKind(c.number), c.connect);
    }
}

}  // namespace
}  // namespace zv
