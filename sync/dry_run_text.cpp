/*
 * Builds the text of a dry run from the cycle's report, the optional keys and the held-back rows.
 * The table list drives it: each entry carries pointers to members of the report and of the keys,
 * and these say which counts and lists to print. Synced tables show rows kept, deleted and
 * inserted; the others show rows added and, where tracked, changed.
 */
#include "sync/dry_run_text.h"

#include "db/text.h"
#include "sync/production_tables.h"

namespace zv {

namespace {

// Only 1 takes the singular: 1 gives "1 row kept", 0 gives "0 rows kept".
std::string Count(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void Keys(std::string& text, const char* mark, const std::vector<std::string>& keys) {
    for (const std::string& key : keys)
        text += std::string("  ") + mark + " " + key + "\n";
}

// Either pointer may be null: `keys` when no keys are to be listed, `list` when the table has no
// list of that sort. Nothing is printed then.
void Keys(std::string& text, const char* mark, const std::vector<std::string> CycleKeys::*list,
          const CycleKeys* keys) {
    if (keys && list)
        Keys(text, mark, keys->*list);
}

// What the cycle would do to one table, and with keys the keys of the rows it would write.
void Table(std::string& text, const CycleReport& report, const ProductionTable& table,
           const CycleKeys* keys) {
    const std::string name(table.name);
    if (table.synced) {
        const TableCounts* counts = SyncedCounts(report, table);
        // Null counts mean the cycle never got to this table, which differs from counts of zero:
        // the table's own reason is printed instead of numbers.
        if (!counts) {
            text += name + ": " + std::string(table.unreached) + ", so the table keeps its rows\n";
            return;
        }
        text += name + ": " + Count(counts->kept, "row kept", "rows kept") + ", " +
                std::to_string(counts->deleted) + " deleted, " + std::to_string(counts->inserted) +
                " inserted";
        if (counts->rewritten)
            text += " (rewritten: every row deleted and written anew)";
        text += "\n";
        // A synced table must have `syncedKeys` set, as it is followed here without a null check.
        if (keys) {
            Keys(text, "-", (keys->*table.syncedKeys).deleted);
            Keys(text, "+", (keys->*table.syncedKeys).inserted);
        }
        return;
    }
    text += name + ": " + Count(report.*table.added, "row added", "rows added");
    if (table.changed) {
        // The temporary strings live until the whole statement ends, so the pointers stay valid
        // while Count reads them.
        text += ", " + Count(report.*table.changed, std::string(table.changedOne).c_str(),
                             std::string(table.changedMany).c_str());
    }
    text += "\n";
    Keys(text, "+", table.addedKeys, keys);
    Keys(text, "~", table.changedKeys, keys);
}

}  // namespace

std::string DryRunText(const CycleReport& report, const CycleKeys* keys,
                       const std::vector<HeldRow>& held) {
    std::string text =
        "dry run: no lock taken, one cycle in one transaction, rolled back at its end\n";
    // Ends before the node and the tables are mentioned, since without lines there is nothing to
    // write.
    if (report.lines <= 0) {
        text += "no pending line in the ERP: a cycle would end here and write nothing\n";
        return text;
    }
    text += Count(report.lines, "pending line", "pending lines") + " and " +
            Count(report.headers, "header", "headers") + " read from the ERP\n";
    text += "a cycle would write this to " + report.node + ":\n";
    for (const ProductionTable& table : kProductionTables)
        Table(text, report, table, keys);
    if (!held.empty()) {
        text += "a cycle would hold back " +
                Count(static_cast<long long>(held.size()), "row", "rows") + ", refused for " +
                (held.size() == 1 ? "its" : "their") + " content, and write the rest:\n";
        for (const HeldRow& row : held) {
            text += std::string("  ") +
                    (row.unit == HeldRow::Unit::Line ? "order line " : "order ") + row.key + " (" +
                    row.table + "): " + OneLine(row.reason) + "\n";
        }
    }
    text += "rolled back after " + std::to_string(report.duration.count()) +
            " ms: nothing was written\n";
    return text;
}

}  // namespace zv
