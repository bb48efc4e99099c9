#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/text.h"

namespace zv::app {

// All texts here are UTF-8.

// The error box's text: the message, with "." appended when its last character's code is
// above that of ".". An empty message stays empty.
std::string ErrorBoxText(std::string_view message);
// The text of the box of a start-up that failed outside the window's creation handler.
std::string ApplicationErrorText(std::string_view className, std::string_view module,
                                 std::uintptr_t address, std::string_view message);

// One record on standard error, "TITLE: TEXT" and a line break, each part on one line.
std::string ErrorRecord(std::string_view title, std::string_view text);
// Writes one such record to standard error in one write, so that records of other writers do
// not interleave with it. Every record of the program goes through here.
void WriteErrorRecord(std::string_view title, std::string_view text);
// A note that stops nothing, as such a record: "TITLE: warning: TEXT".
void WriteWarning(std::string_view title, std::string_view text);

}  // namespace zv::app
