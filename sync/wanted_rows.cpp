/*
 * Keeps many rows of text in a few large blocks instead of one string a cell. A row is built by
 * calling Begin, appending text and calling EndCell after each cell, then Commit, which copies it
 * into a block. rows_ holds where each row starts and ends_ holds width_ cell ends for each row.
 */
#include "sync/wanted_rows.h"

#include <algorithm>
#include <cstring>

#include "platform/error.h"

namespace zv {

namespace {

// Large enough that the allocator hands whole pages back when the rows go, small enough that a
// short table costs little.
constexpr std::size_t kChunkBytes = 256 * 1024;

}  // namespace

std::string_view WantedRows::Cell(std::size_t row, std::size_t column) const {
    // Cells AB, an empty one and 7 have the ends 2, 2, 3: cell 1 runs from 2 to 2 and is empty,
    // cell 2 is the byte from 2 to 3.
    const std::uint16_t* ends = ends_.data() + row * width_;
    const std::uint16_t begin = column == 0 ? 0 : ends[column - 1];
    return {rows_[row] + begin, static_cast<std::size_t>(ends[column] - begin)};
}

std::string& WantedRows::Begin() {
    building_.clear();
    buildingEnds_.clear();
    return building_;
}

void WantedRows::EndCell() {
    // Text is cut to its column's size long before: no table of the program comes near this.
    if (building_.size() > UINT16_MAX)
        throw Error("A row of more than 64 KiB cannot be written");
    buildingEnds_.push_back(static_cast<std::uint16_t>(building_.size()));
}

void WantedRows::Commit() {
    if (buildingEnds_.size() != width_)
        throw Error("A wanted row of " + std::to_string(buildingEnds_.size()) + " cells where " +
                    std::to_string(width_) + " are wanted");
    const std::size_t bytes = building_.size();
    // A full block is never enlarged, as that would move the text rows_ points to; a new one is
    // added, made larger when a single row needs it.
    if (chunks_.empty() || chunkUsed_ + bytes > chunkSize_) {
        chunkSize_ = std::max(kChunkBytes, bytes);
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(chunkSize_));
        chunkUsed_ = 0;
    }
    char* at = chunks_.back().get() + chunkUsed_;
    if (bytes > 0)
        std::memcpy(at, building_.data(), bytes);
    chunkUsed_ += bytes;
    rows_.push_back(at);
    ends_.insert(ends_.end(), buildingEnds_.begin(), buildingEnds_.end());
    building_.clear();
    buildingEnds_.clear();
}

// Moves the pointer and the ends, not the text. Row `to` is overwritten and row `from` stays as it
// was.
void WantedRows::MoveRow(std::size_t from, std::size_t to) {
    rows_[to] = rows_[from];
    std::copy_n(ends_.begin() + static_cast<std::ptrdiff_t>(from * width_), width_,
                ends_.begin() + static_cast<std::ptrdiff_t>(to * width_));
}

// Both sets need the same columns, since this one's width decides how many cells are read.
void WantedRows::CopyRow(const WantedRows& from, std::size_t row) {
    std::string& out = Begin();
    for (std::size_t column = 0; column < width_; ++column) {
        out += from.Cell(row, column);
        EndCell();
    }
    Commit();
}

// Frees the text, so views from Cell end here; the width stays and the set can be filled again.
void WantedRows::Clear() {
    chunks_.clear();
    chunkUsed_ = 0;
    chunkSize_ = 0;
    rows_.clear();
    ends_.clear();
    building_.clear();
    buildingEnds_.clear();
}

}  // namespace zv
