#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zv {

// One order as the ERP keys it: company, series, fiscal year and order number.
struct OrderKey {
    std::string company;  // codemp
    std::string series;   // codser; may be empty
    int year = 0;         // codeje
    // codped, a Float in the ERP: any whole number it holds exactly, beyond what production's
    // integer columns take (such an order is held back, and may be asked about).
    std::int64_t number = 0;
};

// COMPANY/SERIES/YEAR/NUMBER ("1/A/2024/1234"), split at its slashes: the company is not
// empty, the year and the number are whole numbers. Nothing is trimmed: a blank is part of a
// code. None when `text` is not such a key.
std::optional<OrderKey> ParseOrderKey(std::string_view text);

// The key as ParseOrderKey reads it.
std::string OrderKeyText(const OrderKey& key);

// `keyText` with the blanks that end its text cells left out: a fixed-width ERP code keeps them
// on its way into production, and the servers compare without them.
std::string KeyTextUnpadded(std::string_view keyText);

// Whether `keyText` (as KeyText writes an order's key, or a line's) names `key` or one of its
// lines, the blanks that end text cells aside; for a line, its number goes to `line`.
bool NamesOrder(std::string_view keyText, const OrderKey& key, std::string* line = nullptr);

}  // namespace zv
