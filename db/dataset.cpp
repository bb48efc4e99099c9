/*
 * Runs the states of a query: closed, browsing, or holding a started row, with the database work
 * left to virtual methods. Open calls Execute, binds fields to columns by name, then calls Fetch.
 * Append, SetValue and Post build a row in `started_` and hand it to Insert, and CurrentValue
 * answers from that row or from the cursor, depending on the state.
 */
#include "db/dataset.h"

#include <algorithm>

#include "platform/error.h"

namespace zv {

namespace {

const std::string kClosed = "Cannot perform this operation on a closed dataset";

// Folds only ASCII letters, whatever the locale: "ID" matches "id", while bytes outside A-Z must
// be equal.
bool SameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

}  // namespace

Dataset::Dataset(std::string name, std::span<const FieldDef> fields, const CodePage* ansi)
    : name_(std::move(name)), defs_(fields.begin(), fields.end()), ansi_(ansi) {
    for (const auto& def : defs_)
        fields_.push_back(std::make_unique<Field>(*this, def));
    // A changed text no longer matches the open result, so the result is dropped. Capturing `this`
    // holds because a dataset cannot be copied.
    SQL.OnChange([this] { Close(); });
}

Dataset::~Dataset() = default;

void Dataset::Fail(std::string_view message) const {
    throw Error(name_ + ": " + std::string(message));
}

void Dataset::Open() {
    if (Active())
        return;
    try {
        columns_ = Execute();
        BindFields();
        Fetch();
    } catch (...) {
        // `state_` is still Inactive here, so Close would return at once; the cleanup is done by
        // hand, and a later Open starts afresh.
        Release();
        columns_.clear();
        for (auto& field : fields_)
            field->Bind(-1);
        throw;
    }
    state_ = State::Browse;
}

void Dataset::BindFields() {
    if (defs_.empty()) {
        // A dataset without declared fields gets one per result column.
        fields_.clear();
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            FieldDef def{columns_[i].name, columns_[i].kind};
            fields_.push_back(std::make_unique<Field>(*this, def));
            fields_.back()->Bind(static_cast<int>(i));
        }
        return;
    }
    for (auto& field : fields_) {
        auto column = std::ranges::find_if(
            columns_, [&](const ColumnInfo& c) { return SameName(c.name, field->FieldName()); });
        if (column == columns_.end())
            Fail("Field '" + field->FieldName() + "' not found");
        if (!Accepts(field->DataType(), column->kind)) {
            Fail("Type mismatch for field '" + field->FieldName() +
                 "', expecting: " + std::string(KindName(field->DataType())) +
                 " actual: " + std::string(KindName(column->kind)));
        }
        field->Bind(static_cast<int>(column - columns_.begin()));
    }
}

void Dataset::Close() {
    if (!Active())
        return;
    Release();
    started_.clear();
    columns_.clear();
    // Fields made from the result go with it, so references to them from FieldByName end here;
    // declared fields survive and are only unbound.
    if (defs_.empty())
        fields_.clear();
    for (auto& field : fields_)
        field->Bind(-1);
    state_ = State::Inactive;
}

bool Dataset::Eof() const {
    // A started row counts as not at the end, even when the cursor has run out of rows.
    return !Active() || (state_ == State::Browse && AtEnd());
}

void Dataset::Next() {
    if (!Active())
        Fail(kClosed);
    if (state_ == State::Insert)
        Post();
    if (!AtEnd())
        Advance();
}

int Dataset::RecordCount() {
    if (!Active())
        Fail(kClosed);
    return CountRows();
}

void Dataset::Append() {
    if (!Active())
        Fail(kClosed);
    if (state_ == State::Insert)
        Post();
    // One null per result column, so bound column numbers index the row directly and columns left
    // unset reach Insert as null.
    started_.assign(columns_.size(), Value{});
    state_ = State::Insert;
}

void Dataset::Post() {
    if (!Active())
        Fail(kClosed);
    if (state_ != State::Insert)
        return;
    // A refused row stays started, so the caller still sees what was refused.
    Insert(started_);
    started_.clear();
    state_ = State::Browse;
}

void Dataset::ExecSQL() {
    Fail("Cannot execute a statement on this dataset");
}

void Dataset::Insert(std::span<const Value>) {
    Fail("Cannot modify a read-only dataset");
}

Field& Dataset::FieldByName(std::string_view name) const {
    for (const auto& field : fields_) {
        if (SameName(field->FieldName(), name))
            return *field;
    }
    Fail("Field '" + std::string(name) + "' not found");
}

const Value& Dataset::CurrentValue(int column) const {
    static const Value null;
    // An unbound field has column -1 and reads as null, as do fields of a closed dataset.
    if (column < 0 || !Active())
        return null;
    if (state_ == State::Insert)
        return started_[static_cast<std::size_t>(column)];
    if (AtEnd())
        return null;
    return RowValue(column);
}

void Dataset::SetValue(int column, Value value) {
    if (!Active())
        throw Error("Operation is not allowed for closed dataset");
    if (state_ != State::Insert)
        Fail("Dataset not in edit or insert mode");
    started_[static_cast<std::size_t>(column)] = std::move(value);
}

const CodePage& Dataset::Ansi() const {
    if (ansi_ == nullptr)
        Fail("No code page for 8-bit text");
    return *ansi_;
}

}  // namespace zv
