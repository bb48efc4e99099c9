#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/setup/exit_status.h"

namespace zv::app {

// Where a front end's records go: standard error (the journal, or the Windows service's log),
// and for a window program also a file, where a person finds them after the program ended.
class RecordLog {
  public:
    // `file` empty: standard error only.
    explicit RecordLog(std::string title, std::filesystem::path file = {});

    const std::string& Title() const { return title_; }
    const std::filesystem::path& File() const { return file_; }

    // "TITLE: TEXT", and in the file after the local time.
    void Error(std::string_view text) const;
    void Warning(std::string_view text) const;

  private:
    void Write(std::string_view record) const;

    std::string title_;
    std::filesystem::path file_;
};

// The window program's log file: zovudevoziz/zovudevoziz.log in the user's state directory
// (platform/state_directory.h); empty when there is none.
std::filesystem::path WindowLogFile(const std::string& title);

// Ends the program with `status` while the running cycle still waits on a server, saying so
// in `log` first. Waits for nobody.
[[noreturn]] void LeaveWaitingCycle(const RecordLog& log, ExitStatus status);

}  // namespace zv::app
