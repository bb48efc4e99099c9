// The production server, its link's TLS, and the lock a cycle takes there.
#include <exception>

#include "db/production/instance_lock.h"
#include "db/production/mysql_result.h"
#include "db/production/mysql_session.h"
#include "db/production/one_row.h"
#include "db/production/production_connection.h"
#include "sync/site_check/site_checks.h"

namespace zv {

namespace {

bool LocalHost(std::string_view host) {
    return host.empty() || host == "localhost" || host == "::1" || host.starts_with("127.");
}

// What an encrypted link checks of the server, by the TLS mode asked for.
std::string Verified(MysqlTlsMode mode, const std::string& option, const std::string& host) {
    if (mode == MysqlTlsMode::VerifyIdentity) {
        return "the server's certificate is signed by a trusted CA and names " + host + " (" +
               option + ")";
    }
    if (mode == MysqlTlsMode::VerifyCa) {
        return "the server's certificate is signed by a trusted CA, its host name is not checked "
               "(" +
               option + "; verify-identity checks it too)";
    }
    return "the server's certificate is not checked (" + option +
           "): only verify-identity keeps a machine in the middle from posing as the server";
}

}  // namespace

void CheckProductionServer(Site& site) {
    try {
        MysqlSession& session = site.production.Session();
        const auto row = OneRow(session, "SELECT CURRENT_USER(), VERSION()");
        site.findings.Ok("production server", site.production.Node() + ", server " +
                                                  row[1].value_or("?") + ", signed in as " +
                                                  row[0].value_or("?"));
        site.session = &session;
    } catch (const std::exception& e) {
        site.findings.Fail("production server", e.what());
    }
}

void CheckProductionLink(Site& site) {
    const std::string subject = "production link";
    if (!site.session) {
        site.findings.Skip(subject, kNoProduction);
        return;
    }
    try {
        site.session->Execute(
            "SHOW SESSION STATUS WHERE Variable_name IN ('Ssl_version', 'Ssl_cipher')");
        std::string version;
        std::string cipher;
        const auto result = site.session->StoreResult();
        for (; result && result->HasRow(); result->Next()) {
            (result->Cell(0) == "Ssl_version" ? version : cipher) = result->Cell(1).value_or("");
        }
        const auto& tls = site.production.Tls();
        const MysqlTlsMode mode = tls ? tls->mode : MysqlTlsMode::Preferred;
        const std::string option = "--mysql-tls " + std::string(TlsModeName(mode));
        // The host of the node in use, not the list: each node is checked as it is reached.
        const std::string host = site.production.NodeHost();
        if (!cipher.empty()) {
            site.findings.Ok(subject,
                             version + ", " + cipher + "; " +
                                 Verified(mode, option, host.empty() ? "localhost" : host));
        } else if (mode == MysqlTlsMode::Disabled) {
            site.findings.Ok(subject, "not encrypted, as " + option + " asks");
        } else if (LocalHost(host)) {
            site.findings.Ok(subject, "not encrypted: a connection on this machine");
        } else {
            site.findings.Add(CheckLine::Outcome::Warning, subject,
                              "not encrypted: the server offers no TLS (" + option +
                                  "), so the password and the rows cross the network readable; "
                                  "give the server ssl_cert and ssl_key");
        }
    } catch (const std::exception& e) {
        site.findings.Fail(subject, e.what());
    }
}

// The lock that keeps a second synchroniser from writing, as the lock itself looks at it: a
// named lock taken and let go at once, or held by another session, which makes this one stand
// by; on a cluster, the lease's table, the rights on it, and who holds it now.
void CheckLock(Site& site) {
    if (!site.session) {
        site.findings.Skip("lock " + site.lock.Name(), kNoProduction);
        return;
    }
    const LockProbe probe = site.lock.Probe();
    site.findings.Add(probe.passed ? CheckLine::Outcome::Ok : CheckLine::Outcome::Failed,
                      probe.subject, probe.text);
}

}  // namespace zv
