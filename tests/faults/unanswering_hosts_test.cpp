// Production hosts that take a connection and never answer, listed before the one that does:
// the program walks the list, each host costing its whole connect deadline, longer in all than
// the stuck limit. Every host tried is a sign of life, so the program is never declared stuck;
// it connects to the last host and writes.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/child_process.h"
#include "tests/faults/fault_fixture.h"
#include "tests/support/servers.h"

namespace zv::test {
namespace {

// A socket on 127.0.0.1 that listens and never accepts: the kernel completes the handshake, and
// no greeting ever comes.
class SilentHost {
  public:
    SilentHost() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no listening socket";
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentHost() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SilentHost(const SilentHost&) = delete;
    SilentHost& operator=(const SilentHost&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

  private:
    int fd_;
    unsigned port_ = 0;
};

class UnansweringHostsTest : public FaultTest {};

TEST_F(UnansweringHostsTest, AProgramWalkingItsHostsIsNeverStuck) {
    // Small deadlines: a call comes back within 4 s (a statement waits to be sent, then for its
    // answer), so the program counts as stuck after 6 s without a sign of life. Eight silent
    // hosts, a second each at least, come to more.
    constexpr int kConnect = 1;
    constexpr int kWait = 2;
    constexpr int kStuckAfter = 6;
    constexpr int kSilentHosts = 8;
    FirstOrderBook();
    std::vector<std::unique_ptr<SilentHost>> silent;
    std::string hosts;
    for (int i = 0; i < kSilentHosts; ++i) {
        silent.push_back(std::make_unique<SilentHost>());
        hosts += silent.back()->Address() + ",";
    }
    hosts += ServerSetting("ZV_MYSQL_HOST");
    std::ofstream(dir / "config.ini", std::ios::binary | std::ios::trunc)
        << hosts << "\r\n"
        << ServerSetting("ZV_MYSQL_USER") << "\r\n"
        << ServerSetting("ZV_MYSQL_PASSWORD") << "\r\n"
        << "\r\n"
        << ErpLine() << "\r\n";

    app::test::ChildProcess::Spec spec = Program(2, 20);
    for (const std::string& arg : {"--mysql-connect-timeout=" + std::to_string(kConnect),
                                   "--mysql-timeout=" + std::to_string(kWait),
                                   "--erp-login-timeout=" + std::to_string(kConnect),
                                   "--erp-timeout=" + std::to_string(kWait)}) {
        spec.args.push_back(arg);
    }
    const auto start = std::chrono::steady_clock::now();
    const auto run = app::test::Run(spec);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("has not got on"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("cycle 1: 4 pending lines"), std::string::npos) << run.err;
    EXPECT_EQ(Table("lineaspedidos").size(), 4u);
    // The premise: the walk took longer than the stuck limit.
    EXPECT_GT(took, kStuckAfter) << run.err;
    std::cout << "[ figures  ] " << kSilentHosts << " silent hosts, connect deadline " << kConnect
              << " s, stuck limit " << kStuckAfter << " s, run took " << took << " s\n";
}

}  // namespace
}  // namespace zv::test
