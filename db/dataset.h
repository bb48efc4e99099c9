#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/field.h"
#include "db/kind.h"
#include "db/sql_text.h"
#include "db/value.h"

namespace zv {

class CodePage;

// One column of an open result, as the database describes it.
struct ColumnInfo {
    std::string name;
    Kind kind;
};

// A named query with an SQL text, declared typed fields and a cursor on one row.
// Subclasses speak to one database; this class holds the rules they share.
class Dataset {
  public:
    enum class State { Inactive, Browse, Insert };

    // `ansi` is the code page that String fields read through; only datasets with String
    // fields need one.
    Dataset(std::string name, std::span<const FieldDef> fields, const CodePage* ansi = nullptr);
    virtual ~Dataset();
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    const std::string& Name() const { return name_; }
    State GetState() const { return state_; }
    bool Active() const { return state_ != State::Inactive; }

    SqlText SQL;

    void Open();   // nothing on an open dataset
    void Close();  // nothing on a closed dataset; drops a started row
    bool Eof() const;
    void Next();
    int RecordCount();
    void Append();
    void Post();
    virtual void ExecSQL();

    Field& FieldByName(std::string_view name) const;
    const std::vector<std::unique_ptr<Field>>& Fields() const { return fields_; }
    const std::vector<ColumnInfo>& Columns() const { return columns_; }

    // Used by Field.
    const Value& CurrentValue(int column) const;
    void SetValue(int column, Value value);
    const CodePage& Ansi() const;
    [[noreturn]] void Fail(std::string_view message) const;  // "<name>: <message>"

  protected:
    // Runs the SQL text and holds its result, standing on the first row; returns its columns.
    virtual std::vector<ColumnInfo> Execute() = 0;
    // Called once the fields are bound, so a subclass can read only the columns they need.
    virtual void Fetch() {}
    virtual void Release() = 0;
    virtual bool AtEnd() const = 0;
    virtual void Advance() = 0;
    virtual int CountRows() = 0;
    virtual const Value& RowValue(int column) const = 0;
    // Whether a field of kind `field` may stand on a column of kind `column`.
    virtual bool Accepts(Kind field, Kind column) const = 0;
    // Writes a started row; the default refuses, for read-only datasets.
    virtual void Insert(std::span<const Value> row);

  private:
    void BindFields();

    std::string name_;
    std::vector<FieldDef> defs_;
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<ColumnInfo> columns_;
    std::vector<Value> started_;
    const CodePage* ansi_;
    State state_ = State::Inactive;
};

}  // namespace zv
