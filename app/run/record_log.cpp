#include "app/run/record_log.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "app/setup/error_text.h"
#include "platform/error_output.h"
#include "platform/local_time.h"
#include "platform/process_end.h"
#include "platform/state_directory.h"

namespace zv::app {

RecordLog::RecordLog(std::string title, std::filesystem::path file)
    : title_(std::move(title)), file_(std::move(file)) {}

void RecordLog::Error(std::string_view text) const {
    Write(ErrorRecord(title_, text));
}

void RecordLog::Warning(std::string_view text) const {
    Write(ErrorRecord(title_, "warning: " + std::string(text)));
}

void RecordLog::Write(std::string_view record) const {
    WriteErrorOutput(record);
    if (file_.empty())
        return;
    // Opened for each record: nothing stays open between cycles, and a log removed meanwhile
    // is made again. A log that cannot be written loses the line, not the program.
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    out << LocalTimeText(WallClock::now(), "%Y-%m-%d %H:%M:%S") << ' ' << record << std::flush;
}

std::filesystem::path WindowLogFile(const std::string& title) {
    const std::filesystem::path state = UserStateDirectory();
    if (state.empty())
        return {};
    return state / title / (title + ".log");
}

void LeaveWaitingCycle(const RecordLog& log, ExitStatus status) {
    log.Warning(
        "stopped while a server had not yet answered; what the running cycle wrote is rolled "
        "back");
    std::fflush(nullptr);
    // The worker waits in a call that no thread can cut short; its connections close with the
    // process, and the server rolls their transaction back.
    EndProcessNow(Code(status));
}

}  // namespace zv::app
