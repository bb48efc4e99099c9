/*
 * Turns an order key into slash-separated text and back, and tells whether a key text names that
 * order or one of its lines. NamesOrder does this by writing the order through KeyText and
 * comparing the result with the given text. Both sides go through KeyTextUnpadded first, so
 * padding in a text cell does not decide the match.
 */
#include "sync/order_key.h"

#include <vector>

#include "db/text.h"
#include "sync/key_text.h"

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
    // An empty series passes: "1//2024/7" gives four parts, the second one empty. "1/A/2024" gives
    // three and is refused.
    if (parts.size() != 4 || parts[0].empty())
        return std::nullopt;
    const auto year = ParseNumber<int>(parts[2]);
    const auto number = ParseNumber<std::int64_t>(parts[3]);
    // Beyond 2^53 a Float no longer tells whole numbers apart.
    constexpr std::int64_t kExact = std::int64_t{1} << 53;
    if (!year || !number || *number > kExact || *number < -kExact)
        return std::nullopt;
    return OrderKey{std::string(parts[0]), std::string(parts[1]), *year, *number};
}

std::string OrderKeyText(const OrderKey& key) {
    return key.company + "/" + key.series + "/" + std::to_string(key.year) + "/" +
           std::to_string(key.number);
}

std::string KeyTextUnpadded(std::string_view keyText) {
    std::string text;
    for (std::size_t i = 0; i < keyText.size(); ++i) {
        if (keyText[i] == ' ') {
            // A run of blanks goes only when it ends at a closing quote, so blanks inside a code
            // stay: '1  ' becomes '1', while 'A B' is kept.
            const std::size_t end = keyText.find_first_not_of(' ', i);
            // Blanks before a closing quote: one followed by the next cell or the end.
            if (end != std::string_view::npos && keyText[end] == '\'' && end + 1 < keyText.size() &&
                (keyText[end + 1] == ',' || keyText[end + 1] == ')')) {
                i = end - 1;
                continue;
            }
        }
        text += keyText[i];
    }
    return text;
}

bool NamesOrder(std::string_view keyText, const OrderKey& key, std::string* line) {
    const std::string year = std::to_string(key.year);
    const std::string number = std::to_string(key.number);
    const KeyCell cells[] = {
        {key.company, true}, {key.series, true}, {year, false}, {number, false}};
    std::string order = KeyTextUnpadded(KeyText(cells));
    const std::string text = KeyTextUnpadded(keyText);
    if (text == order)
        return true;
    // The closing parenthesis turns into a comma and a blank, which makes the order's key a prefix
    // of its lines' keys. The comma also keeps order 7 from matching order 70.
    order.back() = ',';
    order += ' ';
    if (!text.starts_with(order) || !text.ends_with(")"))
        return false;
    if (line)
        *line = text.substr(order.size(), text.size() - order.size() - 1);
    return true;
}

}  // namespace zv
