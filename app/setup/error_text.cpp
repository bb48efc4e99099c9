/*
 * Composes error messages and writes them as one-line records. WriteWarning only prefixes its text
 * and goes through WriteErrorRecord, which passes the line ErrorRecord builds to the platform's
 * output in a single call.
 */
#include "app/setup/error_text.h"

#include <cstdio>

#include "platform/error_output.h"

namespace zv::app {

namespace {

// The code of the last character of UTF-8 text.
char32_t LastCharacter(std::string_view text) {
    // The text must not be empty, or the subtraction wraps around; ErrorBoxText tests that first.
    std::size_t start = text.size() - 1;
    // Bytes of the form 10xxxxxx continue a character: for "é" (C3 A9) this steps back from A9 to
    // C3.
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    const auto lead = static_cast<unsigned char>(text[start]);
    if (lead < 0x80)
        return lead;
    // Any lead byte above ASCII starts a character far above ".": its exact code is not needed.
    return 0x80;
}

}  // namespace

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // "Failed" gains a full stop; "Failed!" does not, as "!" (0x21) lies below "." (0x2E).
    if (!text.empty() && LastCharacter(text) > U'.')
        text += '.';
    return text;
}

std::string ApplicationErrorText(std::string_view className, std::string_view module,
                                 std::uintptr_t address, std::string_view message) {
    char hex[9];
    // Masking to 32 bits keeps eight digits, which with the terminator fill the nine bytes.
    std::snprintf(hex, sizeof hex, "%08llX",
                  static_cast<unsigned long long>(address & 0xFFFFFFFFu));
    std::string text = "Exception " + std::string(className) + " in module " + std::string(module) +
                       " at " + hex + ".\n" + std::string(message);
    // Unlike in ErrorBoxText, a message ending in "!" gets a full stop here too.
    if (!message.empty() && !message.ends_with('.'))
        text += '.';
    return text + '\n';
}

std::string ErrorRecord(std::string_view title, std::string_view text) {
    return OneLine(title) + ": " + OneLine(text) + '\n';
}

void WriteErrorRecord(std::string_view title, std::string_view text) {
    WriteErrorOutput(ErrorRecord(title, text));
}

void WriteWarning(std::string_view title, std::string_view text) {
    WriteErrorRecord(title, "warning: " + std::string(text));
}

}  // namespace zv::app
