// TLS on the production link against the private MariaDB, which speaks TLS with a certificate
// for 127.0.0.1 signed by its own CA (ZV_MYSQL_CA), and against a MariaDB without TLS that
// the test starts for itself.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "db/production/mysql_session.h"
#include "db/production/sql_error.h"
#include "tests/db/production_fixture.h"
#include "tests/support/link_deadlines.h"
#include "tests/support/ports.h"
#include "tests/support/servers.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

// The session's cipher; empty on a link without TLS.
std::string Cipher(ProductionConnection& connection) {
    // The query gives one row, and at(0) throws if there is none, so a missing variable cannot
    // pass for an empty cipher.
    return test::FirstColumn(connection,
                             "select variable_value from information_schema.session_status "
                             "where variable_name = 'Ssl_cipher'")
        .at(0);
}

// A CA of the test's own that signed nothing the server shows.
std::string OtherCa(const test::TempDir& dir) {
    const std::string ca = (dir / "other-ca.pem").string();
    // The key is left without a passphrase (-nodes) so that openssl does not stop to ask for one.
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout '" +
        (dir / "other-ca-key.pem").string() + "' -out '" + ca +
        "' -days 2 -subj '/CN=127.0.0.1' >/dev/null 2>&1";
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return a string.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ca;
}

// Tells whether something accepts TCP connections on a loopback port. It says nothing about which
// program answers, so callers also check that the server process is still there.
bool Answers(unsigned port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool answered = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    // The socket is already closed at this point whatever the result, which matters because the
    // start-up loop may call this over a thousand times.
    return answered;
}

// A MariaDB server without TLS on an empty data directory that holds only the database
// `manufab`; it lets anyone in (no grant tables), which is all a test of the link needs.
class PlainServer {
  public:
    // Starts the server and waits until its port answers. A failed start does not throw; it shows
    // in Running(), which a test has to ask before it connects.
    PlainServer() : port_(test::ClosedPort()) {
        // MariaDB takes a subdirectory of its data directory as a database, so an empty one does
        // the work of CREATE DATABASE.
        fs::create_directories(dir_ / "data" / "manufab");
        std::string binary = "/usr/sbin/mariadbd";
        if (!fs::exists(binary))
            binary = "/usr/bin/mariadbd";
        // --no-defaults keeps the machine's own configuration out and has to come first among the
        // options. Socket, pid file and log lie in the test's directory, apart from those of any
        // other server on the machine.
        std::vector<std::string> args = {binary,
                                         "--no-defaults",
                                         "--datadir=" + (dir_ / "data").string(),
                                         "--socket=" + (dir_ / "mysqld.sock").string(),
                                         "--pid-file=" + (dir_ / "mysqld.pid").string(),
                                         "--log-error=" + (dir_ / "mysqld.log").string(),
                                         "--port=" + std::to_string(port_),
                                         "--bind-address=127.0.0.1",
                                         "--skip-grant-tables",
                                         "--skip-ssl"};
        // The server refuses to run as root unless it is told to by name.
        if (::geteuid() == 0)
            args.push_back("--user=root");
        pid_ = ::fork();
        if (pid_ == 0) {
            // Its start-up notes would clutter the test's output.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            // The pointers lead into the strings of args, which the child has as its own copy
            // after the fork and which stay in place until execv replaces the program.
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            // execv finds the end of the list by this null. It returns only when it fails, and
            // _exit then ends the child without running the exit handlers inherited from the test
            // program.
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // Up to 1200 rounds with a pause of 50 ms each, so about a minute before the wait is given
        // up.
        for (int i = 0; i < 1200 && !Answers(port_); ++i) {
            // A child that has already ended will never answer. waitpid has reaped it here, so its
            // number may go to another process; -1 keeps the destructor from signalling that one.
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~PlainServer() {
        // The check matters: kill with -1 would signal every process this user may signal. The
        // waitpid that follows leaves no zombie behind.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would hold the same process id, and two destructors would each kill and reap it.
    PlainServer(const PlainServer&) = delete;
    PlainServer& operator=(const PlainServer&) = delete;

    bool Running() const { return pid_ > 0 && Answers(port_); }
    // Gives a connection that is set up but not yet open. It carries no CA, so a caller that wants
    // one sets Tls again before Open.
    std::unique_ptr<ProductionConnection> Connection(MysqlTlsMode mode) const {
        auto connection = std::make_unique<ProductionConnection>(
            test::ServerSetting("ZV_MYSQL_LIBRARY"), port_, test::kProductionDeadlines);
        connection->Hosts("127.0.0.1");
        connection->User("anyone");
        connection->Password("Plain-S3cret");
        connection->Tls({mode, ""});
        return connection;
    }

  private:
    // The destructor's body runs before the members are destroyed, so the server is dead and
    // reaped by the time its directory goes.
    test::TempDir dir_{"zv-plain-mariadb"};
    unsigned port_;
    pid_t pid_ = -1;
};

TEST(ProductionTls, EachModeAgainstTheServerWithTls) {
    const std::string ca = test::ServerSetting("ZV_MYSQL_CA");
    // The two verifying modes get the CA that signed the server's certificate. VerifyIdentity can
    // pass as well, since that certificate names 127.0.0.1.
    const struct {
        MysqlTlsMode mode;
        std::string ca;
        bool encrypted;
    } cases[] = {
        {MysqlTlsMode::Disabled, "", false},      {MysqlTlsMode::Preferred, "", true},
        {MysqlTlsMode::Required, "", true},       {MysqlTlsMode::VerifyCa, ca, true},
        {MysqlTlsMode::VerifyIdentity, ca, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        auto connection = test::ServerConnection();
        connection->Tls({c.mode, c.ca});
        connection->Open();
        // Only whether there is a cipher is compared; its name depends on what the two sides agree
        // on.
        EXPECT_EQ(Cipher(*connection).empty(), !c.encrypted);
    }
    // Without TLS settings the client library's default holds: Connector/C 3.3 asks for none.
    auto untold = test::ServerConnection();
    untold->Open();
    EXPECT_EQ(Cipher(*untold), "");
}

TEST(ProductionTls, AServerCertificateThatTheCaDidNotSignIsRefused) {
    test::TempDir dir("zv-tls");
    const std::string otherCa = OtherCa(dir);
    // Fetched for the check below that no refusal carries the password in its text.
    const std::string password = test::ServerSetting("ZV_MYSQL_PASSWORD");
    const struct {
        MysqlTlsMode mode;
        std::string ca;
    } cases[] = {
        {MysqlTlsMode::VerifyCa, otherCa},
        {MysqlTlsMode::VerifyIdentity, otherCa},
        // Nothing in the system's store signed the private server's certificate.
        {MysqlTlsMode::VerifyCa, ""},
        {MysqlTlsMode::VerifyIdentity, ""},
        {MysqlTlsMode::VerifyCa, (dir / "missing-ca.pem").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " " + c.ca);
        auto connection = test::ServerConnection();
        connection->Tls({c.mode, c.ca});
        const auto refused = test::Thrown<SqlError>([&] { connection->Open(); });
        ASSERT_TRUE(refused);
        const std::string message = refused->what();
        // rfind with start 0 can match only at the beginning, so this tests the prefix. The rest
        // of the text differs with the cause, such as a wrong CA or a CA file that is missing.
        EXPECT_EQ(message.rfind("SQL Error: TLS/SSL error: ", 0), 0u) << message;
        EXPECT_EQ(message.find(password), std::string::npos);
        EXPECT_FALSE(connection->Connected());
    }
    // Preferred and required take the link without looking at the certificate.
    auto connection = test::ServerConnection();
    connection->Tls({MysqlTlsMode::Required, ""});
    connection->Open();
    EXPECT_NE(Cipher(*connection), "");
}

TEST(ProductionTls, AnEncryptedLinkThatTheServerDropsIsALostConnection) {
    auto connection = test::ServerConnection();
    connection->Tls({MysqlTlsMode::Required, ""});
    // No Open is needed first: running the query makes the link. The id it returns lets a second
    // connection name this one in its KILL.
    const std::string id = test::FirstColumn(*connection, "select connection_id()").at(0);
    test::RunStatement(*test::ServerConnection(), "kill connection " + id);
    // The first use after the kill must report the loss. A quiet reconnect would let the select
    // succeed, and this test would fail.
    const auto lost = test::Thrown<SqlError>([&] { connection->Session().Execute("select 1"); });
    ASSERT_TRUE(lost);
    // The library's own text, under the number of a lost connection (CR_SERVER_LOST), not
    // that of a refused TLS handshake.
    EXPECT_EQ(std::string(lost->what()).rfind("SQL Error: ", 0), 0u) << lost->what();
    EXPECT_EQ(lost->Number(), 2013) << lost->what();
    EXPECT_TRUE(lost->LinkLost());
}

TEST(ProductionTls, AServerWithoutTlsIsRefusedWhenTlsIsRequired) {
    const PlainServer server;
    ASSERT_TRUE(server.Running()) << "mariadbd without TLS did not start";
    // Preferred falls back to a plain link when the server offers no TLS, so it opens here just as
    // Disabled does.
    for (const auto mode : {MysqlTlsMode::Disabled, MysqlTlsMode::Preferred}) {
        SCOPED_TRACE(static_cast<int>(mode));
        auto connection = server.Connection(mode);
        connection->Open();
        EXPECT_EQ(Cipher(*connection), "");
    }
    for (const auto mode :
         {MysqlTlsMode::Required, MysqlTlsMode::VerifyCa, MysqlTlsMode::VerifyIdentity}) {
        SCOPED_TRACE(static_cast<int>(mode));
        auto connection = server.Connection(mode);
        // Replaces the setting without a CA by one with the proper CA, so that the refusal comes
        // from the server's lack of TLS and not from a CA that could not be found.
        if (Verifies(mode))
            connection->Tls({mode, test::ServerSetting("ZV_MYSQL_CA")});
        const auto refused = test::Thrown<SqlError>([&] { connection->Open(); });
        ASSERT_TRUE(refused);
        EXPECT_EQ(std::string(refused->what()),
                  "SQL Error: TLS/SSL error: SSL is required, but the server does not support it");
        // 2026 is the client library's number for a failed TLS connection, as opposed to the 2013
        // of a link lost later.
        EXPECT_EQ(refused->Number(), 2026);
        EXPECT_FALSE(connection->Connected());
        // Asking for the session, which connects, meets the same refusal.
        EXPECT_THROW(connection->Session(), SqlError);
    }
}

}  // namespace
}  // namespace zv
