#include "app/commands/print_grants_command.h"

#include "app/setup/error_text.h"
#include "app/setup/exit_status.h"
#include "app/setup/options.h"
#include "app/setup/print.h"
#include "app/setup/site_config.h"
#include "app/setup/site_links.h"
#include "db/erp/ado_connection_string.h"
#include "db/erp/odbc_connection_string.h"
#include "db/erp/sql_server_quoting.h"
#include "db/production/grant_text.h"
#include "db/production/lease.h"
#include "db/text.h"
#include "platform/error.h"
#include "sync/cycle_needs.h"
#include "sync/production_tables.h"

namespace zv::app {

namespace {

// The login of the ERP connection string; "" when it names none (Windows authentication), or
// one that no statement could carry on its line.
std::string ErpLogin(const std::string& configured, const std::string& erpDriver) {
    for (const ConnectionAttribute& attribute :
         ParseOdbcConnectionString(OdbcConnectionString(configured, erpDriver))) {
        if (SameName(attribute.keyword, "UID")) {
            if (attribute.value.find_first_of("\r\n") != std::string::npos)
                return "";
            return attribute.value;
        }
    }
    return "";
}

}  // namespace

std::optional<GrantAccount> ParseGrantAccount(const std::string& text) {
    const std::size_t at = text.rfind('@');
    GrantAccount account{text.substr(0, at)};
    if (at != std::string::npos)
        account.host = text.substr(at + 1);
    if (account.user.empty())
        return std::nullopt;
    return account;
}

std::string GrantsText(const GrantAccount& account, const std::string& erpUser) {
    const std::string grantee = AccountName(account.user, account.host);
    const std::string database = ProductionConnection::kDatabase;
    // Names stand only in quotes, never in a comment, which a line break in one could end.
    std::string text = "-- The production account on " + database +
                       ": what every cycle uses. When the account does not exist, create it "
                       "first, with the password of line 3:\n-- CREATE USER " +
                       grantee + " IDENTIFIED BY '...';\n";
    const std::vector<Need> needs = CycleNeeds();
    for (const std::string_view table : kCycleTables)
        text += GrantStatement(WantedOn(needs, table), database, table, grantee) + "\n";
    text += std::string("-- On a Galera cluster, also the lease table ") + kLeaseTable +
            ", once created:\n-- " +
            GrantStatement(WantedOn(LeaseNeeds(), kLeaseTable), database, kLeaseTable, grantee) +
            "\n";
    text += std::string("-- The ERP, on SQL Server: what the two ERP queries read in ") +
            ErpConnection::kDatabase + ", to the database user of the ERP login" +
            (erpUser.empty() ? " (the connection string names none: put the user of the "
                               "service's Windows login for ERP_USER)"
                             : "") +
            ":\n";
    const std::string user = erpUser.empty() ? "ERP_USER" : erpUser;
    text += "USE " + BracketName(ErpConnection::kDatabase) + ";\n";
    for (const std::string& table : ErpTablesRead())
        text += "GRANT SELECT ON " + BracketName(table) + " TO " + BracketName(user) + ";\n";
    return text;
}

int RunPrintGrants(const Options& options, const CodePage& ansi, const std::string& program,
                   std::FILE* out, std::FILE* err) {
    SiteLinks links(options.settings);
    try {
        try {
            ConfigureConnections(options.settings, ansi, links.production, links.erp,
                                 [](const std::string&) {});
        } catch (const std::exception& e) {
            throw Error(ConfigPath(options.settings) + ": " + e.what());
        }
        std::optional<GrantAccount> account = ParseGrantAccount(options.grantsFor);
        if (!account) {
            if (links.production.User().empty())
                throw Error(ConfigPath(options.settings) +
                            " names no production user on line 2; name one with --grants-for");
            account = GrantAccount{links.production.User()};
        }
        Print(out, GrantsText(*account,
                              ErpLogin(links.erp.ConnectionString(), options.settings.erpDriver)));
        return Code(ExitStatus::Done);
    } catch (const std::exception& e) {
        Print(err, ErrorRecord(program, ErrorBoxText(e.what())));
        return Code(ExitStatus::NotStarted);
    }
}

}  // namespace zv::app
