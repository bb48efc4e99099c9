#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zv {

// One order as the ERP keys it: company, series, fiscal year and order number.
struct OrderKey {
    std::string company;  // codemp
    std::string series;   // codser; may be empty
    int year = 0;         // codeje
    int number = 0;       // codped
};

// COMPANY/SERIES/YEAR/NUMBER ("1/A/2024/1234"), split at its slashes: the company is not
// empty, the year and the number are whole numbers. Nothing is trimmed: a blank is part of a
// code. None when `text` is not such a key.
std::optional<OrderKey> ParseOrderKey(std::string_view text);

// The key as ParseOrderKey reads it.
std::string OrderKeyText(const OrderKey& key);

}  // namespace zv
