// The production link on Windows: libmariadb.dll (Connector/C with Schannel) loaded from beside
// the program, against the private MariaDB server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/production_connection.h"
#include "platform/error.h"
#include "platform/executable.h"
#include "tests/support/link_deadlines.h"
#include "tests/support/servers.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

// Checks the production link by loading the real client library and talking to a test server whose
// address and login come from the test settings. Tests build a ProductionConnection, pass it
// through Configured, open it, and then read a cell with Answer or compare the error text.
// Configured only fills in host, user and password and opens nothing; it returns the same object,
// so a test can still override a setting before Open.
ProductionConnection& Configured(ProductionConnection& connection) {
    connection.Hosts(test::ServerSetting("ZV_MYSQL_HOST"));
    connection.User(test::ServerSetting("ZV_MYSQL_USER"));
    connection.Password(test::ServerSetting("ZV_MYSQL_PASSWORD"));
    return connection;
}

unsigned Port() {
    return static_cast<unsigned>(std::stoul(test::ServerSetting("ZV_MYSQL_PORT")));
}

// One cell (counted from 0) of a one-row answer.
std::string Answer(ProductionConnection& connection, std::string_view sql, std::size_t column = 0) {
    MysqlSession& session = connection.Session();
    session.Execute(sql);
    const auto result = session.StoreResult();
    // A missing row and a null cell come back as distinct texts, so a failed comparison shows
    // which of them happened.
    if (!result || !result->HasRow())
        return "(no row)";
    const auto cell = result->Cell(column);
    // Copies the cell into a string of its own, because the result is released when this function
    // returns.
    return cell ? std::string(*cell) : "(null)";
}

TEST(WindowsProduction, TheDefaultLibraryIsTheDllBesideTheProgram) {
    EXPECT_EQ(std::filesystem::path(DefaultLibraryLocation()),
              ExecutablePath().parent_path() / "libmariadb.dll");
    EXPECT_TRUE(std::filesystem::is_regular_file(DefaultLibraryLocation()));
}

TEST(WindowsProduction, ConnectsAndReadsUtf8Text) {
    ProductionConnection connection(DefaultLibraryLocation(), Port(), test::kProductionDeadlines);
    Configured(connection).Open();
    ASSERT_TRUE(connection.Connected());
    // The characters take two and three bytes in UTF-8, so a link using another character set
    // would return different bytes.
    EXPECT_EQ(Answer(connection, "SELECT 'Łódź €'"), "Łódź €");
}

// TLS through Schannel, as the server sees the link. (A CA of the site's own, for verify-ca,
// wine's Schannel refuses: its chain engine takes no root store of the caller's.)
TEST(WindowsProduction, RequiredTlsIsTls) {
    ProductionConnection connection(DefaultLibraryLocation(), Port(), test::kProductionDeadlines);
    // Set before Open, as TLS is negotiated while the connection is being made.
    Configured(connection).Tls(MysqlTls{MysqlTlsMode::Required, ""});
    connection.Open();
    // The status row holds the variable's name in column 0 and its value in column 1; the value is
    // empty on an unencrypted link.
    EXPECT_NE(Answer(connection, "SHOW SESSION STATUS LIKE 'Ssl_cipher'", 1), "");
}

TEST(WindowsProduction, AWrongPasswordIsTheServersRefusalWithoutThePassword) {
    ProductionConnection connection(DefaultLibraryLocation(), Port(), test::kProductionDeadlines);
    // Replaces the valid password that Configured has just set; host and user stay right, so the
    // refusal concerns the password alone.
    Configured(connection).Password("Wr0ng-Passw0rd");
    const std::string text = test::ThrownText<Error>([&] { connection.Open(); });
    EXPECT_TRUE(text.starts_with("SQL Error: Access denied")) << text;
    EXPECT_EQ(text.find("Wr0ng-Passw0rd"), std::string::npos) << text;
}

TEST(WindowsProduction, AMissingLibraryIsReportedWithItsPath) {
    const std::string path = (ExecutablePath().parent_path() / "no-such-client.dll").string();
    // Constructing with a bad path does not throw; the library is missed only at Open, which is
    // why only that call is wrapped below.
    ProductionConnection connection(path, Port(), test::kProductionDeadlines);
    Configured(connection);
    EXPECT_EQ(test::ThrownText<Error>([&] { connection.Open(); }),
              "None of the dynamic libraries can be found or is not loadable: " + path +
                  " !\n\rUse TZConnection.LibraryLocation if the location is invalid.");
}

}  // namespace
}  // namespace zv
