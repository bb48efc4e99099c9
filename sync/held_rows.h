#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "sync/held_back.h"
#include "sync/held_back_memory.h"

namespace zv {

class CodePage;
class ErpConnection;
class WantedRows;
struct TargetTable;

// How a row held back is named and read around: the unit it belongs to, its key as an operator
// reads it, the print that tells whether its ERP row changed, and the read that holds rows back.

// A line for the snapshot's rows, a header for the staging table's.
HeldRow::Unit UnitOf(const TargetTable& target);

// One cell of a key as an operator reads it: a fixed-width ERP text without its padding.
void AddKeyCell(std::string& key, std::string_view cell);

// "E1/A/2026/1004/3": the key cells of a wanted row.
std::string KeyOf(const TargetTable& target, const WantedRows& rows, std::size_t row);

// The print of a wanted row, to tell whether its ERP row changed.
RowPrint PrintOf(const WantedRows& rows, std::size_t row);

// Reads the target's ERP query into `rows`: a row the rules refuse is held back as it is read,
// and one held back unchanged is left out.
std::size_t ReadHolding(ErpConnection& erp, const TargetTable& target, const CodePage& ansi,
                        WantedRows& rows, const std::function<void()>& alive,
                        HeldBackMemory& memory);

}  // namespace zv
