#include "app/commands/dry_run_command.h"

#include <vector>

#include "app/setup/error_text.h"
#include "app/setup/options.h"
#include "app/setup/print.h"
#include "app/setup/site_config.h"
#include "app/setup/site_links.h"
#include "sync/cycle.h"

namespace zv::app {

namespace {

std::string Count(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void Keys(std::string& text, const char* mark, const std::vector<std::string>& keys) {
    for (const std::string& key : keys)
        text += std::string("  ") + mark + " " + key + "\n";
}

void Table(std::string& text, const char* name, const TableCounts& counts, const TableKeys* keys) {
    text += std::string(name) + ": " + Count(counts.kept, "row kept", "rows kept") + ", " +
            std::to_string(counts.deleted) + " deleted, " + std::to_string(counts.inserted) +
            " inserted";
    if (counts.rewritten)
        text += " (rewritten: every row deleted and written anew)";
    text += "\n";
    if (keys) {
        Keys(text, "-", keys->deleted);
        Keys(text, "+", keys->inserted);
    }
}

}  // namespace

std::string DryRunText(const CycleReport& report, const CycleKeys* keys) {
    std::string text =
        "dry run: no lock taken, one cycle in one transaction, rolled back at its end\n";
    if (report.lines <= 0) {
        text += "no pending line in the ERP: a cycle would end here and write nothing\n";
        return text;
    }
    text += Count(report.lines, "pending line", "pending lines") + " and " +
            Count(report.headers, "header", "headers") + " read from the ERP\n";
    text += "a cycle would write this to " + report.node + ":\n";
    Table(text, "pedidospendientes", report.snapshot, keys ? &keys->snapshot : nullptr);
    if (report.headers > 0) {
        Table(text, "pedidostmp", report.staging, keys ? &keys->staging : nullptr);
    } else {
        text += "pedidostmp: no header read, so the table keeps its rows\n";
    }
    text += "articulos: " + Count(report.articles, "row added", "rows added") + ", " +
            Count(report.descriptions, "description changed", "descriptions changed") + "\n";
    if (keys) {
        Keys(text, "+", keys->articles);
        Keys(text, "~", keys->descriptions);
    }
    text += "pedidos: " + Count(report.orders, "row added", "rows added") + "\n";
    if (keys)
        Keys(text, "+", keys->orders);
    text += "lineaspedidos: " + Count(report.orderLines, "row added", "rows added") + "\n";
    if (keys)
        Keys(text, "+", keys->orderLines);
    text += "rolled back after " + std::to_string(report.duration.count()) +
            " ms: nothing was written\n";
    return text;
}

int RunDryRun(const Options& options, const CodePage& ansi, const std::string& program,
              std::FILE* out, std::FILE* err) {
    const auto record = [&](const std::string& text) { Print(err, ErrorRecord(program, text)); };
    SiteLinks links(options.settings);
    try {
        ConfigureConnections(options.settings, ansi, links.production, links.erp,
                             [&](const std::string& text) { record("warning: " + text); });
        links.production.Connected(true);
        links.erp.Connected(true);
        Cycle cycle(links.erp, links.production, links.lock, ansi);
        CycleKeys keys;
        const CycleReport report = cycle.DryRun({}, options.verbose ? &keys : nullptr);
        Print(out, DryRunText(report, options.verbose ? &keys : nullptr));
        return 0;
    } catch (const std::exception& e) {
        record(ErrorBoxText(e.what()));
        return 3;
    }
}

}  // namespace zv::app
