#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "db/kind.h"
#include "db/value.h"

namespace zv {

class ErpConnection;

// A field an ERP query is read for: the result column of that name, letter case ignored, which
// must be of a kind the field accepts.
struct ErpField {
    std::string_view name;
    Kind kind;
};

// Takes the rows of an ERP query as they are read.
class ErpRowSink {
  public:
    virtual ~ErpRowSink() = default;
    // One row: a value per field, in the order of the fields; valid during the call only.
    virtual void Row(std::span<const Value> values) = 0;
    // The rows given so far are to be forgotten: they come again from the first.
    virtual void Restart() = 0;
};

// An ERP query by name (the name heads its own messages) and SQL text.
struct ErpQueryText {
    std::string_view name;
    std::string_view sql;
};

// Runs `query` on the ERP connection, opening it when closed, binds each field to its column
// and hands every row to `sink`, reading the result in blocks so that it is never held whole.
// Returns the rows read. A failure that says the connection is gone closes it, so that the next
// use opens it anew, and is thrown as a lost link.
std::size_t ReadErpQuery(ErpConnection& connection, const ErpQueryText& query,
                         std::span<const ErpField> fields, ErpRowSink& sink);

}  // namespace zv
