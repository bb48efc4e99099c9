#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zv {

// A row that production or the value rules refuse, left out of the cycle so that the rest flows.
struct HeldRow {
    enum class Unit { Line, Header };
    Unit unit = Unit::Line;
    std::string key;     // "E1/A/2026/1004" for a header, "E1/A/2026/1004/3" for a line
    std::string table;   // where it was refused: a production table, or the ERP query
    std::string reason;  // the server's or the rule's own text
    std::chrono::system_clock::time_point since{};  // first held back
};

// What a cycle holds back, and what changed in it.
struct HeldBack {
    std::vector<HeldRow> rows;       // everything held back once the cycle ended
    std::vector<HeldRow> newlyHeld;  // held back for the first time in this cycle
    std::vector<HeldRow> released;   // went through in this cycle after being held back
};

// The one message for what a cycle newly held back or released, none when nothing changed: shown
// once, as an error is (the box, standard error, the service's log), yet no failure.
std::optional<std::string> HeldBackNotice(const HeldBack& change);

}  // namespace zv
