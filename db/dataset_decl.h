#pragma once

#include <span>
#include <string_view>

#include "db/field.h"

namespace zv {

// A dataset component as declared: its name, SQL text and field table.
struct DatasetDecl {
    std::string_view name;
    std::string_view sql;
    std::span<const FieldDef> fields;
};

}  // namespace zv
