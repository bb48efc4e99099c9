#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// The rows a table is to hold, each cell in the form a read of the column gives it back: text as
// its UTF-8, whole numbers as their digits, numbers as their literal, days as YYYY-MM-DD. Cells
// are kept as bytes back to back in large chunks, with two bytes of bookkeeping a cell and a
// pointer a row.
class WantedRows {
  public:
    explicit WantedRows(std::size_t width) : width_(width) {}
    WantedRows(const WantedRows&) = delete;
    WantedRows& operator=(const WantedRows&) = delete;

    std::size_t Width() const { return width_; }
    std::size_t Size() const { return rows_.size(); }
    std::string_view Cell(std::size_t row, std::size_t column) const;

    // A row is built cell by cell in what Begin returns, each cell closed with EndCell, then
    // Commit. Begin drops what a row left unfinished.
    std::string& Begin();
    void EndCell();
    void Commit();

    void Clear();

    // Keeps only the rows `keep` says yes to, in their order; returns how many went. Their bytes
    // stay until Clear.
    template <typename Keep>
    std::size_t KeepIf(Keep keep) {
        std::size_t kept = 0;
        for (std::size_t row = 0; row < rows_.size(); ++row) {
            if (!keep(row))
                continue;
            if (kept != row)
                MoveRow(row, kept);
            ++kept;
        }
        const std::size_t gone = rows_.size() - kept;
        rows_.resize(kept);
        ends_.resize(kept * width_);
        return gone;
    }
    // Appends a copy of row `row` of `from`, as wide as this.
    void CopyRow(const WantedRows& from, std::size_t row);

  private:
    void MoveRow(std::size_t from, std::size_t to);

    std::size_t width_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::size_t chunkUsed_ = 0;
    std::size_t chunkSize_ = 0;
    std::vector<const char*> rows_;    // where each row's bytes start
    std::vector<std::uint16_t> ends_;  // of each cell, from the start of its row; width_ a row
    std::string building_;
    std::vector<std::uint16_t> buildingEnds_;
};

}  // namespace zv
