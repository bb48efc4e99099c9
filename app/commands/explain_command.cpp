/*
 * Tells what is known of one order, gathering it in a single OrderExplanation as it goes. The ERP
 * is read first, then the production database, then a trial cycle adds what would happen next. A
 * failed read prints what was gathered up to then before its error record, so the steps already
 * done are not lost.
 */
#include "app/commands/explain_command.h"

#include "app/setup/error_text.h"
#include "app/setup/exit_status.h"
#include "app/setup/options.h"
#include "app/setup/print.h"
#include "app/setup/site_config.h"
#include "app/setup/site_links.h"
#include "platform/error.h"
#include "sync/cycle.h"
#include "sync/order_explanation.h"

namespace zv::app {

int RunExplain(const Options& options, const CodePage& ansi, const std::string& program,
               std::FILE* out, std::FILE* err) {
    // The caller must have set explainOrder: it is dereferenced without a test.
    const OrderKey& key = *options.explainOrder;
    const auto record = [&](const std::string& text) { Print(err, ErrorRecord(program, text)); };
    SiteLinks links(options.settings);
    try {
        // Configuration has its own try block because its failure returns NotStarted, while a
        // failed read later returns ErrorReported.
        ConfigureConnections(options.settings, ansi, links.production, links.erp,
                             [&](const std::string& text) { record("warning: " + text); });
    } catch (const std::exception& e) {
        record(ErrorBoxText(ConfigPath(options.settings) + ": " + e.what()));
        return Code(ExitStatus::NotStarted);
    }
    OrderExplanation told(key);
    // What was told so far, then the failure as a record.
    const auto unread = [&](const std::string& what, const std::exception& e) {
        Print(out, told.Text());
        record(ErrorBoxText(what + e.what()));
        return Code(ExitStatus::ErrorReported);
    };
    try {
        ErpOrder erp = ReadErpOrder(links.erp, key);
        told.TellErp(std::move(erp), ReadOrderAsCycle(links.erp, key, ansi));
    } catch (const std::exception& e) {
        return unread("the ERP could not be read: ", e);
    }
    try {
        links.production.Open();
        told.TellProduction(ReadProductionOrder(links.production.Session(), key));
    } catch (const std::exception& e) {
        return unread("the production database could not be read: ", e);
    }
    // An order found in neither database ends here, before the trial cycle is run for nothing.
    if (told.TellNowhere()) {
        Print(out, told.Text());
        return Code(ExitStatus::NotFound);
    }

    // The dry run's own cycle, rolled back, for what the next cycle would do.
    try {
        Cycle cycle(links.erp, links.production, links.lock, ansi);
        CycleKeys keys;
        HeldBack held;
        cycle.DryRun({}, &keys, &held);
        told.TellTrial(keys, held.rows);
    } catch (const Error& e) {
        told.TellTrialFailed(e.what());
        // A lost link ends the command with an error status. Any other failure of the trial is
        // part of the explanation, so the command goes on to TellWhyNot and returns Done.
        if (e.LinkLost()) {
            Print(out, told.Text());
            return Code(ExitStatus::ErrorReported);
        }
    } catch (const std::exception& e) {
        told.TellTrialFailed(e.what());
    }
    told.TellWhyNot();
    Print(out, told.Text());
    return Code(ExitStatus::Done);
}

}  // namespace zv::app
