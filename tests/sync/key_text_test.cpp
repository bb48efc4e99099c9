/*
 * Checks the one-line text built from a row's key cells, each an optional value with a flag for
 * quoting it.
 */
#include "sync/key_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace zv {
namespace {

TEST(KeyText, QuotesTextLeavesNumbersBareAndKeepsEveryKeyOnOneLine) {
    const struct {
        std::vector<KeyCell> cells;
        // Padding spaces stay, a missing value is a bare NULL despite its flag, and quotes inside
        // text are doubled.
        const char* text;
    } cases[] = {
        {{{"E1        ", true}, {"A ", true}, {"2026", false}, {"1001", false}},
         "('E1        ', 'A ', 2026, 1001)"},
        {{{"O'Brien", true}, {std::nullopt, true}, {"-0.5", false}}, "('O''Brien', NULL, -0.5)"},
        {{{"a\nb\tc\x7f", true}}, "('a\\x0Ab\\x09c\\x7F')"},
        {{{"Muñoz €", true}}, "('Muñoz €')"},
        {{}, "()"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyText(c.cells), c.text);
}

}  // namespace
}  // namespace zv
