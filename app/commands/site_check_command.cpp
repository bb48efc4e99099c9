/*
 * Checks the configuration, then lets SiteCheck test the rest, printing each result as soon as it
 * is known. Both parts report through the same lambda, which prints the line and keeps the counts
 * that the closing summary uses. A configuration that cannot be read ends the run at once, since
 * the other checks work on the connections it sets up.
 */
#include "app/commands/site_check_command.h"

#include "app/setup/error_text.h"
#include "app/setup/exit_status.h"
#include "app/setup/options.h"
#include "app/setup/print.h"
#include "app/setup/site_config.h"
#include "app/setup/site_links.h"

namespace zv::app {

std::string CheckLineText(const CheckLine& line) {
    // Each word is padded to nine characters, so the subjects line up in one column.
    const char* word = "ok       ";
    switch (line.outcome) {
        case CheckLine::Outcome::Ok:
            break;
        case CheckLine::Outcome::Warning:
            word = "warning  ";
            break;
        case CheckLine::Outcome::Failed:
            word = "FAILED   ";
            break;
        case CheckLine::Outcome::Skipped:
            word = "skipped  ";
            break;
    }
    // One line whatever a driver's message holds.
    return word + OneLine(line.subject + ": " + line.text) + "\n";
}

int RunSiteCheck(const Options& options, const CodePage& ansi, std::FILE* out) {
    int checks = 0;
    int failed = 0;
    int skipped = 0;
    // SiteCheck must report through this lambda too, or its lines would be missing from the
    // totals.
    const auto tell = [&](const CheckLine& line) {
        ++checks;
        failed += line.outcome == CheckLine::Outcome::Failed ? 1 : 0;
        skipped += line.outcome == CheckLine::Outcome::Skipped ? 1 : 0;
        Print(out, CheckLineText(line));
    };

    SiteLinks links(options.settings);
    const std::string subject = "configuration";
    // Warnings arrive while the configuration is still being read; they are kept so that they
    // follow the configuration's own line, and are not printed at all when it fails.
    std::vector<std::string> warnings;
    std::optional<ConfigSources> sources;
    try {
        sources = ConfigureConnections(options.settings, ansi, links.production, links.erp,
                                       [&](const std::string& text) { warnings.push_back(text); });
    } catch (const std::exception& e) {
        tell({CheckLine::Outcome::Failed, subject, ConfigPath(options.settings) + ": " + e.what()});
        Print(out, "the other checks need the configuration\n");
        return Code(ExitStatus::ErrorReported);
    }
    const ProductionConnection& production = links.production;
    // The sources are set from here on, as the handler above returns. The line names where the
    // password was found but never shows the password itself.
    tell({CheckLine::Outcome::Ok, subject,
          sources->path + " read; production database " +
              std::string(ProductionConnection::kDatabase) + " on " +
              (production.Hosts().empty() ? std::string("the local default") : production.Hosts()) +
              ", port " + std::to_string(production.Port()) + ", user '" + production.User() +
              "', password from " +
              (sources->passwordCredential ? "the credential manufab-password" : "line 3") +
              "; ERP connection string from " +
              (sources->erpCredential ? "the credential erp-connection" : "line 5")});
    // A warning counts as a check of its own: a configuration read with one warning adds two to
    // the total.
    for (const std::string& warning : warnings)
        tell({CheckLine::Outcome::Warning, subject, warning});

    SiteCheck check(links.erp, links.production, links.lock, ansi);
    const bool passed = check.Run(tell);
    if (passed) {
        Print(out, "every check passed (" + std::to_string(checks) + ")\n");
        return Code(ExitStatus::Done);
    }
    // Skipped checks are part of the total but not of the failures: 12 lines with 2 failed and 3
    // skipped give "2 of 12 checks failed, 3 not checked".
    std::string summary =
        std::to_string(failed) + " of " + std::to_string(checks) + " checks failed";
    if (skipped > 0)
        summary += ", " + std::to_string(skipped) + " not checked";
    Print(out, summary + "\n");
    return Code(ExitStatus::ErrorReported);
}

}  // namespace zv::app
