// The encrypted ERP link through FreeTDS, as "An encrypted ERP link" in doc/operating.md describes
// it: what the ADO keywords ask for, and the server's certificate checked against a CA that
// freetds.conf names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/freetds/freetds_fixture.h"
#include "tests/support/servers.h"

namespace zv::test {
namespace {

using Rows = std::vector<std::string>;

// The TDS server names each session's encryption in its stand-in session's application_name
// ("tds LOGIN: encrypted", "tds LOGIN: login encrypted"); a view puts that into every line
// remark, so the program itself copies how its link was encrypted into production.
class EncryptionTest : public FreeTdsTest {
  protected:
    void SetUp() override {
        FreeTdsTest::SetUp();
        SeedOrderBook();
        erp.Run("ALTER TABLE LinPedCli RENAME TO linpedcli_rows");
        erp.Run(
            "CREATE VIEW LinPedCli AS SELECT codemp, codser, codeje, codped, linped, "
            "current_setting('application_name')::varchar(100) AS ObsLin FROM linpedcli_rows");
    }

    // How the program's link was encrypted, from the remarks its cycle copied.
    std::string Link(const app::test::ChildProcess::Result& run) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const Rows remarks = Query("select distinct observaciones from lineaspedidos");
        if (remarks.size() != 1)
            return "no single link: " + std::to_string(remarks.size()) + " remarks";
        const std::string prefix = "tds " + erp.Name() + ": ";
        return remarks[0].starts_with(prefix) ? remarks[0].substr(prefix.size()) : remarks[0];
    }

    // The program with FREETDSCONF naming `conf`, a freetds.conf of the test's own.
    app::test::ChildProcess::Result RunWithConf(const std::string& conf) {
        auto spec = Program(1);
        spec.env["FREETDSCONF"] = dir.Write("freetds.conf", conf);
        return app::test::Run(spec);
    }

    // An ODBC string in line 5 that names a section of freetds.conf: the one way for FreeTDS to
    // read that file, and so to check the certificate.
    void ServernameLine(const std::string& section) {
        WriteConfig("Driver=FreeTDS;Servername=" + section + ";Database=NEGOCIO;UID=" + erp.Name() +
                    ";PWD=" + ServerSetting("ZV_TDS_PASSWORD") +
                    ";Encryption=require;TDS_Version=7.4;ClientCharset=UTF-8");
    }
    static std::string Section(const std::string& name, const std::string& host,
                               const std::string& ca) {
        return "[" + name + "]\n\thost = " + host + "\n\tport = " + ServerSetting("ZV_TDS_PORT") +
               "\n\tca file = " + ca + "\n\tcheck certificate hostname = yes\n";
    }
};

struct AdoEncryption {
    const char* name;
    const char* keywords;  // added to the ADO string
    const char* link;      // as the TDS server saw it
};

class AdoEncryptionTest : public EncryptionTest,
                          public ::testing::WithParamInterface<AdoEncryption> {};

TEST_P(AdoEncryptionTest, AsksForWhatTheKeywordsSay) {
    WriteConfig(erp.AdoConnectionString() + GetParam().keywords);
    EXPECT_EQ(Link(RunCycles(1)), GetParam().link);
    EXPECT_EQ(Table("lineaspedidos").size(), 3u);
}

// SQL Server has a certificate, so FreeTDS always encrypts the login; the whole session when
// the ADO string asks for it.
INSTANTIATE_TEST_SUITE_P(
    FreeTds, AdoEncryptionTest,
    ::testing::Values(
        AdoEncryption{"NotAsked", "", "login encrypted"},
        AdoEncryption{"UseEncryptionForData", ";Use Encryption for Data=True", "encrypted"},
        AdoEncryption{"Encrypt", ";Encrypt=yes", "encrypted"},
        AdoEncryption{"Mandatory", ";Use Encryption for Data=Mandatory", "encrypted"},
        AdoEncryption{"Declined", ";Use Encryption for Data=False", "login encrypted"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EncryptionTest, TheCertificateIsCheckedAgainstTheCaOfFreetdsConf) {
    ServernameLine("erp");
    const auto run = RunWithConf(Section("erp", "127.0.0.1", ServerSetting("ZV_TDS_CA")));
    EXPECT_EQ(Link(run), "encrypted");
    EXPECT_EQ(Table("pedidos").size(), 2u);
}

struct Refusal {
    const char* name;
    const char* host;  // as freetds.conf names the server
    const char* ca;    // the setting that names the CA to trust
};

class CertificateRefusalTest : public EncryptionTest,
                               public ::testing::WithParamInterface<Refusal> {};

TEST_P(CertificateRefusalTest, FailsTheLoginAndWritesNothing) {
    ServernameLine("erp");
    auto run = RunWithConf(Section("erp", GetParam().host, ServerSetting(GetParam().ca)));
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_NE(run.err.find("zovudevoziz: [FreeTDS][SQL Server]Unable to connect to data source"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find(ServerSetting("ZV_TDS_PASSWORD")), std::string::npos) << run.err;
    EXPECT_EQ(Written(), Rows{});
}

// The production server's CA signed no certificate of the TDS server; its certificate names
// 127.0.0.1 and not localhost.
INSTANTIATE_TEST_SUITE_P(FreeTds, CertificateRefusalTest,
                         ::testing::Values(Refusal{"AnotherCa", "127.0.0.1", "ZV_MYSQL_CA"},
                                           Refusal{"AnotherHostName", "localhost", "ZV_TDS_CA"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EncryptionTest, AnAdoStringIsEncryptedButItsCertificateNotChecked) {
    // FreeTDS reads freetds.conf for a Servername or a DSN only, never for the Server that the
    // ADO string's Data Source becomes: a CA named there changes nothing.
    WriteConfig(erp.AdoConnectionString() + ";Use Encryption for Data=True");
    const auto run = RunWithConf("[global]\n\tca file = " + ServerSetting("ZV_MYSQL_CA") +
                                 "\n\tcheck certificate hostname = yes\n");
    EXPECT_EQ(Link(run), "encrypted");
}

}  // namespace
}  // namespace zv::test
