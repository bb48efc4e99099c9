/*
 * Measures the memory of a process that holds one ERP link and one production link, by starting
 * the bench's own executable again. FloorPssKiB passes it the hold option and the ERP connection
 * in the environment; HoldLinks opens both links there and prints a line, on which the parent
 * reads the Pss and sends SIGTERM. That line is the only handshake, so it must come after both
 * links are open.
 */
#include "bench/link_holder.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <thread>

#include "bench/bench_setup.h"
#include "bench/mysql_link.h"
#include "bench/odbc.h"
#include "bench/process_usage.h"
#include "bench/program_run.h"
#include "platform/error.h"

namespace zv::bench {

namespace {

constexpr const char* kHoldOption = "--hold-links";
constexpr const char* kErpVariable = "ZV_BENCH_HELD_ERP";
constexpr const char* kHeld = "links held";

}  // namespace

long FloorPssKiB(const BenchSetup& setup) {
    long pss = -1;
    RunProgram(std::filesystem::canonical("/proc/self/exe").string(), {kHoldOption},
               [&](const std::string& line, pid_t pid) {
                   if (line != kHeld)
                       return;
                   pss = ProportionalKiB(pid);
                   ::kill(pid, SIGTERM);
               },
               {std::string(kErpVariable) + "=" + setup.erpConnection});
    if (pss < 0)
        throw Error("the process holding the floor's links ended before it held them");
    return pss;
}

int HoldLinks() {
    // SIGTERM is taken by sigwait below, on every thread.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    // Blocked before the thread starts, because threads inherit the mask; an unblocked SIGTERM
    // would end the process by default.
    pthread_sigmask(SIG_BLOCK, &term, nullptr);

    const char* erpConnection = std::getenv(kErpVariable);
    if (erpConnection == nullptr)
        throw Error(std::string(kErpVariable) + " is not set");
    // Declared outside the thread so that the links outlive it and stay open through sigwait.
    std::unique_ptr<OdbcLink> erp;
    std::unique_ptr<MysqlLink> production;
    std::exception_ptr failure;
    std::thread opener([&] {
        try {
            erp = std::make_unique<OdbcLink>(erpConnection);
            erp->Run("SELECT 1");
            production = std::make_unique<MysqlLink>(MysqlFromEnvironment());
            production->Run("SELECT 1");
        } catch (...) {
            // An exception leaving a thread ends the process, so it is carried over and rethrown
            // after the join.
            failure = std::current_exception();
        }
    });
    opener.join();
    if (failure)
        std::rethrow_exception(failure);
    std::fprintf(stderr, "%s\n", kHeld);
    std::fflush(stderr);
    int signal = 0;
    sigwait(&term, &signal);
    return 0;
}

bool IsHoldRun(int argc, char** argv) {
    return argc == 2 && std::string_view(argv[1]) == kHoldOption;
}

}  // namespace zv::bench
