/*
 * Formats one line per row newly held back, then one per row released. `rows` is not looked at, so
 * a row that merely stays held back raises no new message.
 */
#include "sync/held_back.h"

namespace zv {

namespace {

const char* UnitName(HeldRow::Unit unit) {
    return unit == HeldRow::Unit::Line ? "order line" : "order";
}

}  // namespace

std::optional<std::string> HeldBackNotice(const HeldBack& change) {
    if (change.newlyHeld.empty() && change.released.empty())
        return std::nullopt;
    std::string text;
    // The break goes before each line but the first, so the text has no trailing newline.
    const auto line = [&text](const std::string& s) {
        if (!text.empty())
            text += '\n';
        text += s;
    };
    for (const HeldRow& row : change.newlyHeld)
        line(std::string("Held back, ") + UnitName(row.unit) + " " + row.key + " (" + row.table +
             "): " + row.reason);
    for (const HeldRow& row : change.released)
        line(std::string("Released, ") + UnitName(row.unit) + " " + row.key + " went through.");
    return text;
}

}  // namespace zv
