/*
 * Runs one trial cycle against both databases and prints its report. The connections are
 * configured first, since opening them needs the settings, and then the cycle works on the links
 * that SiteLinks holds. Configuration, opening and the cycle share one try block, so a failure in
 * any of them ends as one record on err with the same exit status.
 */
#include "app/commands/dry_run_command.h"

#include "app/setup/error_text.h"
#include "app/setup/exit_status.h"
#include "app/setup/options.h"
#include "app/setup/print.h"
#include "app/setup/site_config.h"
#include "app/setup/site_links.h"
#include "sync/cycle.h"
#include "sync/dry_run_text.h"

namespace zv::app {

int RunDryRun(const Options& options, const CodePage& ansi, const std::string& program,
              std::FILE* out, std::FILE* err) {
    const auto record = [&](const std::string& text) { Print(err, ErrorRecord(program, text)); };
    SiteLinks links(options.settings);
    try {
        ConfigureConnections(options.settings, ansi, links.production, links.erp,
                             [&](const std::string& text) { record("warning: " + text); });
        links.production.Open();
        links.erp.Open();
        Cycle cycle(links.erp, links.production, links.lock, ansi);
        CycleKeys keys;
        HeldBack held;
        // The keys are collected only for --verbose; a null pointer tells both the cycle and the
        // text to do without them.
        const CycleReport report = cycle.DryRun({}, options.verbose ? &keys : nullptr, &held);
        Print(out, DryRunText(report, options.verbose ? &keys : nullptr, held.rows));
        return Code(ExitStatus::Done);
    } catch (const std::exception& e) {
        record(ErrorBoxText(e.what()));
        return Code(ExitStatus::ErrorReported);
    }
}

}  // namespace zv::app
