#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace zv {

class Dataset;
class Field;

// One value of a row copy: the source field, how it is read, and the target field. Each way of
// reading has one way of writing: String as WideString, the others as themselves.
struct FieldCopy {
    enum class Read { String, Integer, Float, DateTime };
    std::string_view source;
    Read read;
    std::string_view target;
};

// ERP pending line -> snapshot row, in the order the values are set.
extern const FieldCopy kLineCopy[10];
// ERP pending header -> staging row.
extern const FieldCopy kHeaderCopy[12];

// Walks `source` from its current row to its end, posting one `target` row per source row, and
// calls `afterRow` after each. Returns the number of rows posted. An error ends the walk; what
// becomes of the rows posted before it is the target's transaction's affair.
int CopyRows(Dataset& source, Dataset& target, std::span<const FieldCopy> copy,
             const std::function<void()>& afterRow = {});

}  // namespace zv
