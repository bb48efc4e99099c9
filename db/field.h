#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/kind.h"
#include "db/value.h"

namespace zv {

class Dataset;

// How a field is declared in a dataset's field table.
struct FieldDef {
    std::string_view name;
    Kind kind;
    int size = 0;  // text kinds: 0 means none declared, which holds 20
    bool fixedChar = false;
    bool required = false;  // documents the column; nothing checks it
};

// Typed accessor of one column of its dataset's current (or started) row; holds no value.
class Field {
  public:
    Field(Dataset& dataset, const FieldDef& def);
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const std::string& FieldName() const { return name_; }
    Kind DataType() const { return kind_; }
    int Size() const { return size_; }
    bool FixedChar() const { return fixedChar_; }
    bool Required() const { return required_; }
    bool IsNull() const;

    // Reading; NULL gives the kind's empty value.
    std::u16string AsString() const;
    std::int32_t AsInteger() const;
    double AsFloat() const;
    double AsDateTime() const;

    // Writing into the row started with Append; never produces NULL.
    void AsWideString(std::u16string_view value);
    void AsInteger(std::int32_t value);
    void AsFloat(double value);
    void AsDateTime(double value);

    // The result column the field stands for; -1 while its dataset is closed.
    int Column() const { return column_; }
    void Bind(int column) { column_ = column; }

  private:
    const Value& Current() const;
    [[noreturn]] void BadAccess(std::string_view as) const;

    Dataset& dataset_;
    std::string name_;
    Kind kind_;
    int size_;
    bool fixedChar_;
    bool required_;
    int column_ = -1;
};

}  // namespace zv
