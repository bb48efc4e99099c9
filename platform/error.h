#pragma once

#include <stdexcept>
#include <string>

namespace zv {

// Every failure the user sees; what() is the exact text of the error box. Its kind is set where
// it is thrown and tells the caller what to do about it, so that no catch site has to guess.
class Error : public std::runtime_error {
  public:
    enum class Kind {
        Failed,    // anything else: shown, and the cycle is tried again later
        LinkLost,  // the connection is gone: open it anew before the next use
        Refused,   // the server refused a statement or a login
        BadData,   // a value the program's own rules refuse
        Conflict,  // a cluster rolled the transaction back for another one: try again later
    };

    explicit Error(const std::string& message, Kind kind = Kind::Failed)
        : std::runtime_error(message), kind_(kind) {}

    Kind kind() const noexcept { return kind_; }
    bool LinkLost() const noexcept { return kind_ == Kind::LinkLost; }

  private:
    Kind kind_;
};

}  // namespace zv
