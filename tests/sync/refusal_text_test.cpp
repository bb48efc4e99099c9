/*
 * Checks how a row number and a duplicated key are read out of the text of a server's refusal.
 * Each test is a table of messages and results, in which nullopt means that the text does not have
 * the expected shape.
 */
#include "sync/refusal_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

namespace zv {
namespace {

// The last " at row " counts because a quoted value can hold the same words, as the case that
// gives 2 and not 9 shows. Digits must run to the very end and fit a size_t, and 0 is returned as
// it stands.
TEST(RefusalText, RowNumberIsTheWholeNumberAfterTheLastAtRow) {
    const struct {
        const char* text;
        std::optional<std::size_t> row;
    } cases[] = {
        {"Out of range value for column 'cantidad' at row 3", 3},
        {"Data too long for column 'descripcion' at row 1200", 1200},
        {"Incorrect string value: ' at row 9' for column 'obs' at row 2", 2},
        {"Column 'idart' cannot be null at row 0", 0},
        // Malformed: no row, a row that is not only a number, or no number at all.
        {"Duplicate entry 'E1-A' for key 'PRIMARY'", std::nullopt},
        {"", std::nullopt},
        {"Out of range value for column 'cantidad' at row ", std::nullopt},
        {"Out of range value for column 'cantidad' at row 3 ", std::nullopt},
        {"Out of range value for column 'cantidad' at row 3x", std::nullopt},
        {"Out of range value for column 'cantidad' at row -1", std::nullopt},
        {"Out of range value for column 'cantidad' at row 99999999999999999999999", std::nullopt},
        {"at row 3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowNumber(c.text), c.row) << c.text;
}

// The entry ends at the quote before " for key", not at the first one, so O'Brien-1 comes out
// whole. Empty quotes give an empty entry, which is not the same as none.
TEST(RefusalText, DuplicateEntryIsWhatTheQuotesBeforeForKeyHold) {
    const struct {
        const char* text;
        std::optional<std::string> entry;
    } cases[] = {
        {"Duplicate entry 'E1-A-2026-1004' for key 'PRIMARY'", "E1-A-2026-1004"},
        {"Duplicate entry 'E1-ART1' for key 'articulos.PRIMARY'", "E1-ART1"},
        {"Error 1062: Duplicate entry 'a-b' for key 'PRIMARY'", "a-b"},
        {"Duplicate entry 'O'Brien-1' for key 'PRIMARY'", "O'Brien-1"},
        {"Duplicate entry '' for key 'PRIMARY'", ""},
        // Malformed: not a duplicate, cut short, or its parts out of order.
        {"Out of range value for column 'cantidad' at row 3", std::nullopt},
        {"", std::nullopt},
        {"Duplicate entry", std::nullopt},
        {"Duplicate entry 'E1-A-2026-1004", std::nullopt},
        {"Duplicate entry 'E1-A-2026-1004' for", std::nullopt},
        {"' for key 'PRIMARY' Duplicate entry 'E1-A", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DuplicateEntry(c.text), c.entry) << c.text;
}

}  // namespace
}  // namespace zv
