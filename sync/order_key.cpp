#include "sync/order_key.h"

#include <vector>

#include "db/text.h"

namespace zv {

std::optional<OrderKey> ParseOrderKey(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t slash = text.find('/');
        parts.push_back(text.substr(0, slash));
        if (slash == std::string_view::npos)
            break;
        text.remove_prefix(slash + 1);
    }
    if (parts.size() != 4 || parts[0].empty())
        return std::nullopt;
    const auto year = ParseNumber<int>(parts[2]);
    const auto number = ParseNumber<int>(parts[3]);
    if (!year || !number)
        return std::nullopt;
    return OrderKey{std::string(parts[0]), std::string(parts[1]), *year, *number};
}

std::string OrderKeyText(const OrderKey& key) {
    return key.company + "/" + key.series + "/" + std::to_string(key.year) + "/" +
           std::to_string(key.number);
}

}  // namespace zv
