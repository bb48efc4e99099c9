/*
 * Reads a target's wanted rows from the ERP while keeping aside those that are held back.
 * ReadHolding drives it: during the read, a refused row goes into the HeldBackMemory with its key,
 * reason and print; afterwards the rows that were read are filtered against that same memory. Key
 * and print link the two steps, so a row has to yield the same key in both.
 */
#include "sync/held_rows.h"

#include <cmath>
#include <cstdint>
#include <span>
#include <variant>

#include "db/production/sql_literal.h"
#include "db/text.h"
#include "db/value.h"
#include "platform/error.h"
#include "sync/row_maker.h"
#include "sync/target_table.h"
#include "sync/wanted_rows.h"

namespace zv {

namespace {

// The key cells of a wanted row, into `key`.
void KeyInto(std::string& key, const TargetTable& target, const WantedRows& rows, std::size_t row) {
    // Cleared rather than returned anew, so that ReadHolding can use one string for all its rows.
    key.clear();
    for (std::size_t column = 0; column < target.columns.size(); ++column) {
        if (target.columns[column].key)
            AddKeyCell(key, rows.Cell(row, column));
    }
}

// A value as read from the ERP, for a row the rules refuse: its text, or its number.
std::string RawText(const Value& value) {
    if (const auto* text = std::get_if<std::u16string>(&value))
        return Utf8FromUtf16(*text);
    if (const auto* whole = std::get_if<std::int64_t>(&value))
        return std::to_string(*whole);
    if (const auto* number = std::get_if<double>(&value)) {
        if (std::isnan(*number))
            return "nan";
        if (std::isinf(*number))
            return *number < 0 ? "-inf" : "inf";
        // A whole double prints without a fraction, 2026.0 as "2026". The bound of 1e18 keeps the
        // cast within long long; a larger number, such as 1e20, goes to FloatLiteral.
        if (std::trunc(*number) == *number && std::fabs(*number) < 1e18)
            return std::to_string(static_cast<long long>(*number));
        return FloatLiteral(*number);
    }
    return {};
}

HeldRow RefusedWhenRead(const TargetTable& target, std::span<const Value> values,
                        const Error& error, RowPrint& print) {
    HeldRow row{UnitOf(target), {}, std::string(target.erpName), error.what(), {}};
    RowHasher hasher;
    // Every column goes into the print, not only the key, so that a change in a value outside the
    // key shows as well.
    for (std::size_t column = 0; column < target.columns.size(); ++column) {
        const std::string text = RawText(values[column]);
        hasher.Add(text);
        if (target.columns[column].key)
            AddKeyCell(row.key, text);
    }
    print = hasher.Value();
    return row;
}

}  // namespace

HeldRow::Unit UnitOf(const TargetTable& target) {
    return &target == &kSnapshotTable ? HeldRow::Unit::Line : HeldRow::Unit::Header;
}

void AddKeyCell(std::string& key, std::string_view cell) {
    if (!key.empty())
        key += '/';
    // "E1  " followed by "A" gives "E1/A".
    while (!cell.empty() && cell.back() == ' ')
        cell.remove_suffix(1);
    key += cell;
}

std::string KeyOf(const TargetTable& target, const WantedRows& rows, std::size_t row) {
    std::string key;
    KeyInto(key, target, rows, row);
    return key;
}

RowPrint PrintOf(const WantedRows& rows, std::size_t row) {
    RowHasher hasher;
    for (std::size_t column = 0; column < rows.Width(); ++column)
        hasher.Add(rows.Cell(row, column));
    return hasher.Value();
}

std::size_t ReadHolding(ErpConnection& erp, const TargetTable& target, const CodePage& ansi,
                        WantedRows& rows, const std::function<void()>& alive,
                        HeldBackMemory& memory) {
    const auto refused = [&](std::span<const Value> values, const Error& error) {
        RowPrint print = 0;
        HeldRow row = RefusedWhenRead(target, values, error, print);
        memory.Hold(std::move(row), print);
    };
    const std::size_t read = ReadWanted(erp, target, ansi, rows, alive, refused);
    const HeldRow::Unit unit = UnitOf(target);
    if (!memory.Empty(unit)) {
        std::string key;
        // True keeps the row. The print is worked out only for a key that is held, since it hashes
        // the whole row.
        rows.KeepIf([&](std::size_t row) {
            KeyInto(key, target, rows, row);
            return !memory.Held(unit, key) || !memory.Skip(unit, key, PrintOf(rows, row));
        });
    }
    // The count of the read itself: rows that KeepIf dropped are not taken off it.
    return read;
}

}  // namespace zv
