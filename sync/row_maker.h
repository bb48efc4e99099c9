#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "db/erp/erp_reader.h"
#include "sync/target_table.h"
#include "sync/wanted_rows.h"

namespace zv {

class CodePage;
class Error;

// Told of a row whose values the field rules refuse, with the values as read and the refusal;
// the row is left out and the read goes on. Without it the refusal is thrown.
using RefusedRow = std::function<void(std::span<const Value>, const Error&)>;

// The ERP fields a target table is read for, in the order of its columns.
std::vector<ErpField> SourceFields(const TargetTable& target);

// Makes the rows of a target table from the rows of its ERP query, by the field rules: each
// value read from its ERP field as that field reads it, written to its column as the column's
// field writes it, and kept in the form the server gives it back. A value the rules refuse
// fails with the message of the field that refuses it.
class RowMaker : public ErpRowSink {
  public:
    // `afterRow`, when set, is called after each row.
    RowMaker(const TargetTable& target, const CodePage& ansi, WantedRows& rows,
             std::function<void()> afterRow = {}, RefusedRow refused = {});

    void Row(std::span<const Value> values) override;
    void Restart() override { rows_.Clear(); }

  private:
    void Cell(const ColumnMap& column, const Value& value, std::string& out);

    const TargetTable& target_;
    const CodePage& ansi_;
    WantedRows& rows_;
    std::function<void()> afterRow_;
    RefusedRow refused_;
    std::u16string room_;
};

class ErpConnection;

// Reads the target's ERP query into `rows`, the rows its table is to hold; returns the rows
// read. `afterRow`, when set, is called after each row.
std::size_t ReadWanted(ErpConnection& erp, const TargetTable& target, const CodePage& ansi,
                       WantedRows& rows, std::function<void()> afterRow = {},
                       RefusedRow refused = {});

}  // namespace zv
