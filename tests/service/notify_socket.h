#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace zv::test {

// The service manager's end of the notification protocol: a datagram socket bound in a directory
// of its own (or in the abstract namespace), and the messages the program sends to it.
class NotifySocket {
  public:
    explicit NotifySocket(bool abstract = false);
    ~NotifySocket();
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    // The value for NOTIFY_SOCKET.
    const std::string& Address() const { return address_; }

    // The next message, or nullopt when none came within `wait`.
    std::optional<std::string> Next(std::chrono::milliseconds wait);

    // Every message that came, in order, until one equal to or starting with `last` (included),
    // or until `limit` passed; the caller checks which.
    std::vector<std::string> Until(const std::string& last,
                                   std::chrono::milliseconds limit = std::chrono::seconds(60));

  private:
    TempDir dir_{"zv-notify"};
    std::string address_;
    int fd_ = -1;
};

// Messages joined one a line, for failure output.
std::string Joined(const std::vector<std::string>& messages);

}  // namespace zv::test
