#pragma once

#include <stdexcept>
#include <string>

namespace zv {

// What the caller should do about a failure; see Error.
enum class ErrorKind {
    Failed,       // anything else: shown, and the cycle is tried again later
    LinkLost,     // the connection is gone: open it anew before the next use
    Refused,      // the server refused a statement or a login
    BadData,      // a value the program's own rules refuse, or that the server refuses for a
                  // row's content (out of range, too long, a duplicate key): that row, not the
                  // link or the schema
    Conflict,     // a cluster rolled the transaction back for another one: try again later
    Unavailable,  // this server cannot take statements now (a node outside the cluster's
                  // primary component): go to another
};

namespace detail {

// Holds an error's kind outside the polymorphic class: an error may be made where the process
// has no file descriptor left (too many open files), and a sanitizer's check of a member of a
// polymorphic object then fails for want of one.
struct KindOfError {
    ErrorKind kind;
};

}  // namespace detail

// Every failure the user sees; what() is the exact text of the error box. Its kind is set where
// it is thrown and tells the caller what to do about it, so that no catch site has to guess.
class Error : public std::runtime_error, private detail::KindOfError {
  public:
    using Kind = ErrorKind;

    explicit Error(const std::string& message, Kind kind = Kind::Failed)
        : std::runtime_error(message), detail::KindOfError{kind} {}

    Kind kind() const noexcept { return KindOfError::kind; }
    bool LinkLost() const noexcept { return KindOfError::kind == Kind::LinkLost; }
};

}  // namespace zv
