/*
 * Turns each row of an ERP query into a wanted row of the target table. ReadWanted asks for the
 * fields SourceFields lists and hands the reader a RowMaker; its Row converts the values cell by
 * cell into the buffer WantedRows lends it and commits the row when all have passed. Values and
 * columns are paired by position, so both must keep the order of the target's columns.
 */
#include "sync/row_maker.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "db/field_rules.h"
#include "db/production/sql_literal.h"
#include "platform/error.h"

namespace zv {

std::vector<ErpField> SourceFields(const TargetTable& target) {
    std::vector<ErpField> fields;
    for (const ColumnMap& column : target.columns)
        fields.push_back({column.source, column.sourceKind});
    return fields;
}

RowMaker::RowMaker(const TargetTable& target, const CodePage& ansi, WantedRows& rows,
                   std::function<void()> afterRow, RefusedRow refused)
    : target_(target),
      ansi_(ansi),
      rows_(rows),
      afterRow_(std::move(afterRow)),
      refused_(std::move(refused)) {}

void RowMaker::Row(std::span<const Value> values) {
    std::string& out = rows_.Begin();
    // Commit comes after the last cell, so a row refused halfway is never counted among the wanted
    // ones.
    try {
        for (std::size_t i = 0; i < target_.columns.size(); ++i) {
            Cell(target_.columns[i], values[i], out);
            rows_.EndCell();
        }
        rows_.Commit();
    } catch (const Error& e) {
        // The next Begin drops the row begun.
        if (!refused_ || e.kind() != Error::Kind::BadData)
            throw;
        // Only BadData is passed on, and only if someone listens; other errors end the read.
        refused_(values, e);
    }
    // Runs for refused rows too, so it counts rows read, not rows kept.
    if (afterRow_)
        afterRow_();
}

void RowMaker::Cell(const ColumnMap& column, const Value& value, std::string& out) {
    const auto whole = [&out](std::int64_t n) {
        // A 64-bit number takes at most 20 characters with its sign, so to_chars always has room.
        char digits[24];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    };
    switch (column.targetKind) {
        case Kind::WideString: {
            const std::u16string_view text =
                column.sourceKind == Kind::String
                    ? ReadAnsiText(value, column.sourceSize, ansi_, room_)
                    : ReadWideText(value);
            AppendConnectionText(out, WriteText(text, column.targetSize));
            return;
        }
        case Kind::Integer: {
            if (column.sourceKind == Kind::Integer)
                return whole(ReadWhole(value));
            // A source of another kind is rounded to a whole number; one without a result is
            // refused by the ERP field's name.
            const auto rounded = ReadRoundedWhole(value);
            if (!rounded) {
                throw Error(
                    std::string(target_.erpName) + ": " + OutsideIntegerText(column.source, value),
                    Error::Kind::BadData);
            }
            return whole(*rounded);
        }
        case Kind::Float: {
            const double number = ReadNumber(value);
            // Infinities and NaN are refused before a literal is made of them.
            if (!std::isfinite(number)) {
                throw Error(std::string(target_.name) + ": " + NotFiniteText(column.target),
                            Error::Kind::BadData);
            }
            out += FloatLiteral(number);
            return;
        }
        case Kind::Date:
            AppendDay(out, ReadNumber(value));
            return;
        default:
            throw Error(std::string(target_.name) + ": Field '" + std::string(column.target) +
                        "' has a kind no copy writes");
    }
}

std::size_t ReadWanted(ErpConnection& erp, const TargetTable& target, const CodePage& ansi,
                       WantedRows& rows, std::function<void()> afterRow, RefusedRow refused) {
    RowMaker maker(target, ansi, rows, std::move(afterRow), std::move(refused));
    const auto fields = SourceFields(target);
    return ReadErpQuery(erp, ErpQueryText{target.erpName, target.erpQuery}, fields, maker);
}

}  // namespace zv
