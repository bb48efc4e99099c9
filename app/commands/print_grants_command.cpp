/*
 * Prints the grant statements for one production account and the ERP login. The account comes from
 * --grants-for or else from the configuration, and the login is taken from the ERP connection
 * string after its conversion to ODBC form. Every exception ends in the outer handler as one
 * record on err.
 */
#include "app/commands/print_grants_command.h"

#include "app/setup/error_text.h"
#include "app/setup/exit_status.h"
#include "app/setup/options.h"
#include "app/setup/print.h"
#include "app/setup/site_config.h"
#include "app/setup/site_links.h"
#include "db/erp/ado_connection_string.h"
#include "db/erp/odbc_connection_string.h"
#include "platform/error.h"
#include "sync/site_check/site_grants.h"

namespace zv::app {

int RunPrintGrants(const Options& options, const CodePage& ansi, const std::string& program,
                   std::FILE* out, std::FILE* err) {
    SiteLinks links(options.settings);
    try {
        try {
            // Warnings are dropped here; only an exception counts as a failure to configure.
            ConfigureConnections(options.settings, ansi, links.production, links.erp,
                                 [](const std::string&) {});
        } catch (const std::exception& e) {
            // Rethrown with the file's path in front, so that the outer handler's record says
            // which file is at fault.
            throw Error(ConfigPath(options.settings) + ": " + e.what());
        }
        std::optional<GrantAccount> account = ParseGrantAccount(options.grantsFor);
        // Without an account from --grants-for the configured user stands in, and an empty user is
        // an error because the statements need a name.
        if (!account) {
            if (links.production.User().empty())
                throw Error(ConfigPath(options.settings) +
                            " names no production user on line 2; name one with --grants-for");
            account = GrantAccount{links.production.User()};
        }
        const std::string odbc =
            OdbcConnectionString(links.erp.ConnectionString(), options.settings.erpDriver);
        Print(out, GrantsText(*account, ConnectionLogin(odbc)));
        return Code(ExitStatus::Done);
    } catch (const std::exception& e) {
        Print(err, ErrorRecord(program, ErrorBoxText(e.what())));
        return Code(ExitStatus::NotStarted);
    }
}

}  // namespace zv::app
