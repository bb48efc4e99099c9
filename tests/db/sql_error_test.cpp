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
                 {1927, true},  {4031, true},  {1146, false}, {1054, false}, {2003, false},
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

// What the server refuses for a row's content is the data's; a node cut off from the primary
// component in mid-transaction cannot take statements; the rest is refused as before.
TEST(SqlError, RefusalsOfARowsContentAreTheDatasAndACutOffNodeIsUnavailable) {
    using K = Error::Kind;
    const struct {
        int number;
        const char* text;
        K kind;
    } cases[] = {
        {1264, "Out of range value for column 'q' at row 1", K::BadData},
        {1406, "Data too long for column 's' at row 1", K::BadData},
        {1292, "Incorrect date value: '2026-13-01' for column `d` at row 1", K::BadData},
        {1048, "Column 'q' cannot be null", K::BadData},
        {1062, "Duplicate entry 'E1-PINA-1' for key 'PRIMARY'", K::BadData},
        {1366, "Incorrect string value: '\\xF0\\x9F\\x9A\\x9A' for column `s`", K::BadData},
        {1452, "Cannot add or update a child row: a foreign key constraint fails", K::BadData},
        {1451, "Cannot delete or update a parent row: a foreign key constraint fails", K::BadData},
        {1180,
         "Error while appending streaming replication fragment(provider status: Not connected "
         "to Primary Component)",
         K::Unavailable},
        {1180, "Got error 5 \"Input/output error\" during COMMIT", K::Refused},
        {1114, "The table 'lineaspedidos' is full", K::Refused},
        {1021, "Disk full; waiting for someone to free some space", K::Refused},
        {1205, "Lock wait timeout exceeded; try restarting transaction", K::Refused},
        {1142, "INSERT command denied to user", K::Refused},
        {1146, "Table 'manufab.pedidos' doesn't exist", K::Refused},
        {1054, "Unknown column 'x' in 'field list'", K::Refused},
        {1213, "Deadlock found when trying to get lock", K::Conflict},
        {1047, "WSREP has not yet prepared node for application use", K::Unavailable},
        {2013, "Lost connection to server during query", K::LinkLost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SessionErrorKind(c.number, c.text), c.kind);
        EXPECT_EQ(SqlError(std::string("SQL Error: ") + c.text, c.number).kind(), c.kind);
    }
}

}  // namespace
}  // namespace zv
