/*
 * Runs the checks of a site in a fixed order over one shared Site and reduces their findings to a
 * single verdict. Each shortcut of Findings ends in Add, which updates the verdict and hands the
 * line to the caller at once.
 */
#include "sync/site_check/site_check.h"

#include "sync/site_check/site_checks.h"

namespace zv {

void Findings::Add(CheckLine::Outcome outcome, std::string subject, std::string text) {
    // One failed or skipped line settles the verdict, since nothing sets it back to true.
    if (outcome == CheckLine::Outcome::Failed || outcome == CheckLine::Outcome::Skipped)
        passed_ = false;
    tell_(CheckLine{outcome, std::move(subject), std::move(text)});
}

void Findings::Ok(std::string subject, std::string text) {
    Add(CheckLine::Outcome::Ok, std::move(subject), std::move(text));
}

void Findings::Fail(std::string subject, std::string text) {
    Add(CheckLine::Outcome::Failed, std::move(subject), std::move(text));
}

void Findings::Skip(std::string subject, const std::string& because) {
    Add(CheckLine::Outcome::Skipped, std::move(subject), "not checked: " + because);
}

SiteCheck::SiteCheck(ErpConnection& erp, ProductionConnection& production, InstanceLock& lock,
                     const CodePage& ansi)
    : erp_(erp), production_(production), lock_(lock), ansi_(ansi) {}

bool SiteCheck::Run(const Tell& tell) {
    // The production server first, as a start-up opens it.
    constexpr void (*kChecks[])(Site&) = {
        CheckProductionServer, CheckProductionLink, CheckErpServer, CheckErpQueries,
        CheckTables,           CheckTableEngines,   CheckRights,    CheckLock,
    };
    Findings findings(tell);
    Site site{erp_, production_, lock_, ansi_, findings, nullptr, false, {}};
    // The order carries data: CheckErpQueries needs the erpUp that CheckErpServer sets, and
    // CheckRights the columns that CheckTables reads.
    for (const auto check : kChecks)
        check(site);
    return findings.Passed();
}

}  // namespace zv
