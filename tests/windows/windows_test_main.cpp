// The Windows tests' main. Started by the service control manager with --run-as-service NAME
// [--end-process] (service_test.cpp installs it so), the program is instead the service under
// test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/process_end.h"
#include "platform/wide_text_windows.h"
#include "platform/windows_service.h"

namespace {

// Returns once a stop is requested; a wake alone waits on.
void UntilStopped(zv::TerminationSignals& stop) {
    while (!(stop.Wait(std::chrono::hours(1)) && stop.Drain())) {
    }
}

// Waits for the stop and ends with a status the test looks for.
int ServiceBody(zv::TerminationSignals& stop) {
    std::fprintf(stderr, "body: waiting for the stop\n");
    UntilStopped(stop);
    std::fprintf(stderr, "body: stop requested\n");
    return 7;
}

// Waits for the stop and ends the process itself, as a run whose cycle still waits on a server
// does.
int EndingServiceBody(zv::TerminationSignals& stop) {
    UntilStopped(stop);
    zv::EndProcessNow(9);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--run-as-service") == 0) {
        const bool ending = argc == 4 && std::strcmp(argv[3], "--end-process") == 0;
        try {
            return zv::RunAsService(zv::WideFromUtf8(argv[2]),
                                    ending ? EndingServiceBody : ServiceBody);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
