/*
 * Converts between the values a dataset stores and the types callers ask a field for. A field
 * keeps its declaration and a column index, so reads go to the dataset's current value and writes
 * go through its SetValue. The accessors check the declared kind, not the type of the stored
 * value, and report a mismatch through the dataset's Fail.
 */
#include "db/field.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "db/dataset.h"
#include "db/ole_date.h"
#include "db/text.h"
#include "platform/code_page.h"
#include "platform/error.h"

namespace zv {

namespace {

bool IsText(Kind kind) {
    return kind == Kind::String || kind == Kind::WideString;
}

// NULL, like text, holds neither number type and ends up as 0.
double Number(const Value& v) {
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return static_cast<double>(*i);
    return 0;
}

std::string Decimal(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", v);
    return buffer;
}

}  // namespace

Field::Field(Dataset& dataset, const FieldDef& def)
    : dataset_(dataset),
      name_(def.name),
      kind_(def.kind),
      size_(IsText(def.kind) && def.size == 0 ? 20 : def.size),
      fixedChar_(def.fixedChar),
      required_(def.required) {}

const Value& Field::Current() const {
    return dataset_.CurrentValue(column_);
}

bool Field::IsNull() const {
    return zv::IsNull(Current());
}

// Callers depend on this not returning: the code after each check goes on as if the kind had
// matched.
void Field::BadAccess(std::string_view as) const {
    dataset_.Fail("Cannot access field '" + name_ + "' as type " + std::string(as));
}

std::u16string Field::AsString() const {
    const auto* text = std::get_if<std::u16string>(&Current());
    // The kind is checked before the value, so a NULL in a field of another kind still fails
    // instead of reading as empty.
    if (!IsText(kind_))
        BadAccess("String");
    if (text == nullptr)
        return {};
    if (kind_ == Kind::WideString)
        return std::u16string(UpToNul(*text));
    // 8-bit text: through the code page, cut to Size bytes, ended at the first NUL. Text
    // that the code page holds byte for byte within Size comes back as it is.
    const CodePage& ansi = dataset_.Ansi();
    if (text->size() <= static_cast<std::size_t>(size_) && ansi.RoundTrips(*text))
        return *text;
    // The size counts bytes here, so the cut has to come after encoding and before the way back to
    // UTF-16.
    std::string bytes = ansi.FromUtf16(*text);
    if (bytes.size() > static_cast<std::size_t>(size_))
        bytes.resize(static_cast<std::size_t>(size_));
    // Without a NUL, find gives npos and the minimum keeps the whole length; the bytes "ab", NUL,
    // "c" shrink to two.
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return ansi.ToUtf16(bytes);
}

std::int32_t Field::AsInteger() const {
    const Value& v = Current();
    if (kind_ == Kind::Integer) {
        // Columns an Integer field accepts hold at most 32 bits.
        const auto* whole = std::get_if<std::int64_t>(&v);
        return whole ? static_cast<std::int32_t>(*whole) : 0;
    }
    if (kind_ != Kind::Float)
        BadAccess("Integer");
    const double rounded = std::nearbyint(Number(v));  // the default mode rounds halves to even
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // test follows the rounding: 2147483647.4 still fits, while 2147483647.5 rounds up to
    // 2147483648 and fails.
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max())) {
        dataset_.Fail("Value " + Decimal(Number(v)) + " of field '" + name_ +
                      "' is outside the Integer range");
    }
    return static_cast<std::int32_t>(rounded);
}

double Field::AsFloat() const {
    if (kind_ != Kind::Float && kind_ != Kind::Integer)
        BadAccess("Float");
    return Number(Current());
}

double Field::AsDateTime() const {
    if (kind_ != Kind::DateTime && kind_ != Kind::Date)
        BadAccess("DateTime");
    return Number(Current());
}

void Field::AsWideString(std::u16string_view value) {
    if (!IsText(kind_))
        BadAccess("WideString");
    dataset_.SetValue(column_, std::u16string(CutUtf16(value, static_cast<std::size_t>(size_))));
}

void Field::AsInteger(std::int32_t value) {
    // Stored as a double, so that a Float field holds the same value type whichever setter wrote
    // it.
    if (kind_ == Kind::Float)
        return dataset_.SetValue(column_, static_cast<double>(value));
    if (kind_ != Kind::Integer)
        BadAccess("Integer");
    dataset_.SetValue(column_, static_cast<std::int64_t>(value));
}

void Field::AsFloat(double value) {
    if (kind_ != Kind::Float)
        BadAccess("Float");
    dataset_.SetValue(column_, value);
}

void Field::AsDateTime(double value) {
    if (kind_ == Kind::Date) {
        // The time of day is dropped on writing: 45000.75 is stored as 45000. OleDayOf throws for
        // a value that names no day, and nothing is stored then.
        return dataset_.SetValue(column_, static_cast<double>(OleDayOf(value)));
    }
    if (kind_ != Kind::DateTime)
        BadAccess("DateTime");
    dataset_.SetValue(column_, value);
}

}  // namespace zv
