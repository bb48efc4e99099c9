/*
 * Exercises ErpConnection's open and close cycle and the text of its errors. Failed opens go
 * through OpenError, which also checks that the connection stays closed, and their messages are
 * then searched for secrets. The unreachable-server tests run once per connection string style,
 * against a closed port and against a listener that accepts but never answers. The first test
 * needs a working ERP server.
 */
#include <gtest/gtest.h>

#include <string>

#include "db/erp/erp_connection.h"
#include "platform/error.h"
#include "tests/db/erp_fixture.h"
#include "tests/support/link_deadlines.h"
#include "tests/support/ports.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

constexpr const char* kPassword = "Secr3t-Passw0rd";

// The text of the error that opening `connection` fails with.
std::string OpenError(ErpConnection& connection) {
    // Connected is checked only after the throw, so a half-open connection left by a failed Open
    // shows up in each test that uses this helper.
    const std::string text = test::ThrownText<Error>([&] { connection.Open(); });
    EXPECT_FALSE(connection.Connected());
    return text;
}

// What every failed open must show: some driver text, cleaned, and no secret.
void ExpectCleanMessage(const std::string& message, const std::string& connectionString) {
    // Fatal, because back() on an empty string below is undefined. It leaves only this helper; the
    // calling test goes on.
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(message.find(kPassword), std::string::npos) << message;
    EXPECT_EQ(message.find(connectionString), std::string::npos) << message;
    const char last = message.back();
    // The cast matters for non-ASCII text: where char is signed, a final byte 0xB3 is -77 and
    // would be taken for a control character.
    EXPECT_TRUE(last != '.' && last != ' ' && static_cast<unsigned char>(last) >= 0x20) << message;
}

TEST(ErpConnectionTest, OpensClosesAndKeepsItsStringWhileOpen) {
    ErpConnection erp("FreeTDS", test::kErpDeadlines);
    EXPECT_EQ(erp.LoginTimeout(), test::kErpDeadlines.login);
    EXPECT_EQ(erp.CommandTimeout(), test::kErpDeadlines.command);
    erp.ConnectionString(test::ErpConnectionString());
    // Closing a connection that was never opened must do nothing.
    erp.Close();
    EXPECT_FALSE(erp.Connected());
    erp.Open();
    ASSERT_TRUE(erp.Connected());
    erp.Open();  // already open: nothing happens
    EXPECT_TRUE(erp.Connected());

    // The refused string must also leave the stored one untouched, which the next check confirms.
    EXPECT_EQ(test::ThrownText<Error>([&] { erp.ConnectionString("DSN=other"); }),
              "Operation is not allowed when the object is open");
    EXPECT_EQ(erp.ConnectionString(), test::ErpConnectionString());

    erp.Close();
    EXPECT_FALSE(erp.Connected());
    erp.ConnectionString("DSN=other");
    EXPECT_EQ(erp.ConnectionString(), "DSN=other");
}

// An ODBC string for the stand-in's driver and an ADO string translated for FreeTDS, both
// aimed at a port of 127.0.0.1 and both carrying a password.
struct Target {
    const char* what;
    // A function and not a finished string, because the port is known only once the test is
    // running.
    std::string (*connectionString)(int port);
};

std::string ErpDriverString(int port) {
    return test::WithServer(test::ErpConnectionString(), "127.0.0.1", port) + ";PWD=" + kPassword;
}

// The quoted password would bring in another driver if it were passed on unquoted.
std::string AdoString(int port) {
    // Everything between the double quotes is the password, including the semicolon and the Driver
    // pair.
    return "Provider=SQLNCLI11.1;Data Source=127.0.0.1," + std::to_string(port) +
           ";Initial Catalog=NEGOCIO;User ID=sa;Password=\"" + kPassword +
           ";Driver=NoSuchDriver\";Persist Security Info=False";
}

class ErpUnreachableTest : public ::testing::TestWithParam<Target> {};

TEST_P(ErpUnreachableTest, AClosedPortFailsWithTheDriversText) {
    ErpConnection erp("FreeTDS", test::kErpDeadlines);
    const std::string text = GetParam().connectionString(test::ClosedPort());
    erp.ConnectionString(text);
    const std::string message = OpenError(erp);
    ExpectCleanMessage(message, text);
    EXPECT_EQ(message.find("NoSuchDriver"), std::string::npos) << message;
}

TEST_P(ErpUnreachableTest, ASilentServerFailsAtTheLoginTimeOut) {
    // Declared before the connection, so it is destroyed after it and keeps the accepted socket
    // open throughout the attempt.
    test::SilentListener listener;
    ErpConnection erp("FreeTDS", test::kErpDeadlines);
    erp.LoginTimeout(std::chrono::seconds(2));
    const std::string text = GetParam().connectionString(listener.Port());
    erp.ConnectionString(text);
    const std::string message = OpenError(erp);
    ExpectCleanMessage(message, text);
    std::string lower = message;
    // Lower-casing the message lets the check ignore how a driver capitalises the phrase.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(lower.find("timeout expired"), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Drivers, ErpUnreachableTest,
                         ::testing::Values(Target{"Stand_in", ErpDriverString},
                                           Target{"FreeTds", AdoString}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(ErpConnectionTest, AProviderOtherThanSqlServerIsNamedAlone) {
    ErpConnection erp("FreeTDS", test::kErpDeadlines);
    erp.ConnectionString(std::string("Provider=Microsoft.ACE.OLEDB.12.0;Data Source=c:\\erp.accdb;"
                                     "Jet OLEDB:Database Password=") +
                         kPassword);
    const std::string message = OpenError(erp);
    EXPECT_NE(message.find("'Microsoft.ACE.OLEDB.12.0'"), std::string::npos) << message;
    EXPECT_EQ(message.find(kPassword), std::string::npos) << message;
    // This text occurs only in the Data Source value, so finding it would mean that the file path
    // leaked into the message.
    EXPECT_EQ(message.find("accdb"), std::string::npos) << message;
}

}  // namespace
}  // namespace zv
