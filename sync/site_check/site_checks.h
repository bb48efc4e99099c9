#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sync/site_check/site_check.h"

namespace zv {

class MysqlSession;

// Tells each line of a site check and keeps the tally.
class Findings {
  public:
    explicit Findings(const SiteCheck::Tell& tell) : tell_(tell) {}

    void Add(CheckLine::Outcome outcome, std::string subject, std::string text);
    void Ok(std::string subject, std::string text);
    void Fail(std::string subject, std::string text);
    // Not checked `because` something it needs failed before.
    void Skip(std::string subject, const std::string& because);
    bool Passed() const { return passed_; }

  private:
    const SiteCheck::Tell& tell_;
    bool passed_ = true;
};

// What the checks of a site share: the links, and what earlier checks found for later ones.
struct Site {
    ErpConnection& erp;
    ProductionConnection& production;
    InstanceLock& lock;
    const CodePage& ansi;
    Findings& findings;
    MysqlSession* session = nullptr;  // the production session, once reached
    bool erpUp = false;
    // The columns of each production table in their order; none for a table the account cannot
    // see. Read by CheckTables.
    std::map<std::string_view, std::vector<std::string>> columns;
};

inline constexpr const char* kNoProduction = "no connection to the production server";

// The checks, in the order they run. Each tells its lines, or that it could not check because
// one before failed.
void CheckProductionServer(Site& site);
void CheckProductionLink(Site& site);
void CheckErpServer(Site& site);
void CheckErpQueries(Site& site);
void CheckTables(Site& site);
void CheckTableEngines(Site& site);
void CheckRights(Site& site);
void CheckLock(Site& site);

}  // namespace zv
