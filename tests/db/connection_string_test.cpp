/*
 * Pins how the configured ERP connection string becomes the one handed to ODBC, and what is read
 * back out of such a string. OdbcConnectionString leaves a string that is already ODBC as it is,
 * apart from a FreeTDS protocol version, and otherwise translates ADO keywords, quoting and
 * encryption settings for the given driver. WithFreeTdsDefault adds a single setting, while
 * ConnectionLogin and ConnectionSecrets pick out the user and the passwords. Results are mostly
 * compared as whole strings, so the order and spelling of the keywords are part of what is fixed
 * here; the password test parses the result instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/erp/ado_connection_string.h"
#include "db/erp/odbc_connection_string.h"
#include "platform/error.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

struct Translation {
    const char* configured;
    // The driver to translate for; in the FreeTdsDefaults test it carries the keyword to be added
    // instead.
    const char* driver;
    // The complete expected string, so a keyword that moves to another place fails the row too.
    const char* odbc;
};

TEST(ConnectionStringTest, FreeTdsDefaultsGoOnlyWhereTheStringHasNone) {
    // The keyword is looked for in any letter case, so TIMEOUT=5 keeps its 5 and gets no second
    // entry. A DSN string names no driver in its text, so nothing shows that it is for FreeTDS and
    // it stays as it is.
    const Translation cases[] = {
        {"Driver={FreeTDS};Server=srv", "Timeout", "Driver={FreeTDS};Server=srv;Timeout=30"},
        {"Driver={FreeTDS};Server=srv;TIMEOUT=5", "Timeout",
         "Driver={FreeTDS};Server=srv;TIMEOUT=5"},
        {"Driver={PostgreSQL Unicode};Server=srv", "Timeout",
         "Driver={PostgreSQL Unicode};Server=srv"},
        {"DSN=erp", "Timeout", "DSN=erp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured);
        EXPECT_EQ(WithFreeTdsDefault(c.configured, c.driver, "30"), c.odbc);
    }
}

// A string with a Driver, DSN or FileDSN keyword of its own counts as ODBC, in any letter case and
// with blanks around it; everything else is read as ADO, even the empty string. The keyword has to
// stand outside a quoted value: a password of "a;Driver=x" leaves the string an ADO one. FreeTDS
// is recognised by its name, with or without braces, and by the path of its library libtdsodbc.so,
// and each of these brings the FreeTDS settings with it.
TEST(ConnectionStringTest, TranslatesAdoStringsAndPassesOdbcOnes) {
    // The output has its own fixed order, whatever the order of the input: where Password comes
    // before User ID, UID is still written before PWD. Encryption is put in each driver's own
    // words. For FreeTDS, true, yes and Mandatory become Encryption=require, False writes nothing,
    // and the certificate keywords are dropped. For ODBC Driver 18 the same settings become
    // Encrypt=yes or Encrypt=no, and the certificate keywords are carried over. Of a repeated ADO
    // keyword the last one counts.
    const Translation cases[] = {
        // ODBC strings pass unchanged, whatever the driver option says; one for FreeTDS that
        // names no protocol version gets the one that makes it keep its login time-out.
        {"Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=5432;Database=NEGOCIO", "FreeTDS",
         "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=5432;Database=NEGOCIO"},
        {"DSN=erp;UID=u;PWD=p", "FreeTDS", "DSN=erp;UID=u;PWD=p"},
        {" dsn = erp ", "FreeTDS", " dsn = erp "},
        {"FileDSN=/etc/erp.dsn", "FreeTDS", "FileDSN=/etc/erp.dsn"},
        {"UID=u;PWD={x;y};DRIVER={FreeTDS}", "FreeTDS",
         "UID=u;PWD={x;y};DRIVER={FreeTDS};TDS_Version=7.4"},
        {"Driver=FreeTDS;Server=srv;", "ODBC Driver 18 for SQL Server",
         "Driver=FreeTDS;Server=srv;TDS_Version=7.4"},
        {"Driver={/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so};Server=srv", "FreeTDS",
         "Driver={/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so};Server=srv;TDS_Version=7.4"},
        {"Driver={FreeTDS};Server=srv;tds_version=7.1", "FreeTDS",
         "Driver={FreeTDS};Server=srv;tds_version=7.1"},
        // An unterminated brace would take the addition into the password.
        {"Driver={FreeTDS};PWD={x", "FreeTDS", "Driver={FreeTDS};PWD={x"},

        // The usual ADO string, with the preset provider or a named one.
        {"Provider=SQLNCLI11.1;Data Source=srv\\inst;Initial Catalog=NEGOCIO;User ID=u;"
         "Password=p",
         "FreeTDS",
         "Driver={FreeTDS};Server=srv\\inst;Database=NEGOCIO;UID=u;PWD=p;TDS_Version=7.4;"
         "ClientCharset=UTF-8"},
        {"Data Source=srv;Initial Catalog=NEGOCIO;User ID=u;Password=p", "FreeTDS",
         "Driver={FreeTDS};Server=srv;Database=NEGOCIO;UID=u;PWD=p;TDS_Version=7.4;"
         "ClientCharset=UTF-8"},
        {"", "FreeTDS", "Driver={FreeTDS};TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Provider=SQLOLEDB.1;Server=srv", "FreeTDS",
         "Driver={FreeTDS};Server=srv;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Provider=MSOLEDBSQL19;Server=srv", "FreeTDS",
         "Driver={FreeTDS};Server=srv;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"provider=sqlncli10;Server=srv", "FreeTDS",
         "Driver={FreeTDS};Server=srv;TDS_Version=7.4;ClientCharset=UTF-8"},

        // Synonyms, letter case, blanks around keywords and values, the last of a repeated key.
        {"Address=a;UID=u;PWD=p", "FreeTDS",
         "Driver={FreeTDS};Server=a;UID=u;PWD=p;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Network Address=a;Database=d", "FreeTDS",
         "Driver={FreeTDS};Server=a;Database=d;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"  data source = srv , 1433 ;INITIAL CATALOG=d;;", "FreeTDS",
         "Driver={FreeTDS};Server=srv , 1433;Database=d;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Server=one;Server=two", "FreeTDS",
         "Driver={FreeTDS};Server=two;TDS_Version=7.4;ClientCharset=UTF-8"},

        // Server forms: host,port and host\instance kept, tcp: only FreeTDS cannot take.
        {"Data Source=tcp:srv,1433", "FreeTDS",
         "Driver={FreeTDS};Server=srv,1433;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Data Source=tcp:srv,1433", "ODBC Driver 18 for SQL Server",
         "Driver={ODBC Driver 18 for SQL Server};Server=tcp:srv,1433"},
        {"Data Source=srv;User ID=u", "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so",
         "Driver={/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so};Server=srv;UID=u;"
         "TDS_Version=7.4;ClientCharset=UTF-8"},

        // Security, names, encryption; ADO-only keywords dropped.
        {"Data Source=srv;Integrated Security=SSPI;Persist Security Info=False", "FreeTDS",
         "Driver={FreeTDS};Server=srv;Trusted_Connection=yes;TDS_Version=7.4;"
         "ClientCharset=UTF-8"},
        {"Data Source=srv;Integrated Security=False;User ID=u", "FreeTDS",
         "Driver={FreeTDS};Server=srv;UID=u;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Data Source=srv;Application Name=sync;Workstation ID=PC1;Connect Timeout=5;"
         "Auto Translate=True;Packet Size=4096",
         "FreeTDS",
         "Driver={FreeTDS};Server=srv;APP=sync;WSID=PC1;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Data Source=srv;Use Encryption for Data=True", "FreeTDS",
         "Driver={FreeTDS};Server=srv;Encryption=require;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Data Source=srv;Encrypt=yes", "ODBC Driver 18 for SQL Server",
         "Driver={ODBC Driver 18 for SQL Server};Server=srv;Encrypt=yes"},

        // Each encryption keyword and value of the OLE DB providers, for both drivers.
        {"Data Source=srv;Encrypt=true", "FreeTDS",
         "Driver={FreeTDS};Server=srv;Encryption=require;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Data Source=srv;Use Encryption for Data=Mandatory", "FreeTDS",
         "Driver={FreeTDS};Server=srv;Encryption=require;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Data Source=srv;Use Encryption for Data=Strict", "FreeTDS",
         "Driver={FreeTDS};Server=srv;Encryption=strict;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Data Source=srv;Use Encryption for Data=False", "FreeTDS",
         "Driver={FreeTDS};Server=srv;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Data Source=srv;Encrypt=yes;TrustServerCertificate=yes;"
         "Host Name In Certificate=erp.example.com",
         "FreeTDS",
         "Driver={FreeTDS};Server=srv;Encryption=require;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Data Source=srv;Use Encryption for Data=True", "ODBC Driver 18 for SQL Server",
         "Driver={ODBC Driver 18 for SQL Server};Server=srv;Encrypt=yes"},
        {"Data Source=srv;Use Encryption for Data=Mandatory", "ODBC Driver 18 for SQL Server",
         "Driver={ODBC Driver 18 for SQL Server};Server=srv;Encrypt=yes"},
        {"Data Source=srv;Use Encryption for Data=Strict", "ODBC Driver 18 for SQL Server",
         "Driver={ODBC Driver 18 for SQL Server};Server=srv;Encrypt=strict"},
        // Said in so many words: the driver's own default (mandatory for 18) does not apply.
        {"Data Source=srv;Use Encryption for Data=Optional", "ODBC Driver 18 for SQL Server",
         "Driver={ODBC Driver 18 for SQL Server};Server=srv;Encrypt=no"},
        {"Data Source=srv;Encrypt=no", "ODBC Driver 18 for SQL Server",
         "Driver={ODBC Driver 18 for SQL Server};Server=srv;Encrypt=no"},
        {"Data Source=srv;Encrypt=yes;TrustServerCertificate=yes", "ODBC Driver 18 for SQL Server",
         "Driver={ODBC Driver 18 for SQL "
         "Server};Server=srv;Encrypt=yes;TrustServerCertificate=yes"},
        {"Data Source=srv;Use Encryption for Data=True;Trust Server Certificate=False",
         "ODBC Driver 18 for SQL Server",
         "Driver={ODBC Driver 18 for SQL Server};Server=srv;Encrypt=yes;TrustServerCertificate=no"},
        {"Data Source=10.0.0.5;Encrypt=yes;Host Name In Certificate=erp.example.com",
         "ODBC Driver 18 for SQL Server",
         "Driver={ODBC Driver 18 for SQL Server};Server=10.0.0.5;Encrypt=yes;"
         "HostNameInCertificate=erp.example.com"},
        {"Data Source=srv;HostNameInCertificate=\"a;b\"", "ODBC Driver 18 for SQL Server",
         "Driver={ODBC Driver 18 for SQL Server};Server=srv;HostNameInCertificate={a;b}"},

        // FreeTDS settings the string gives itself are kept; other drivers get none.
        {"Data Source=srv;ClientCharset=CP1252;TDS_Version=7.3", "FreeTDS",
         "Driver={FreeTDS};Server=srv;TDS_Version=7.3;ClientCharset=CP1252"},
        {"Data Source=srv;ClientCharset=CP1252", "ODBC Driver 18 for SQL Server",
         "Driver={ODBC Driver 18 for SQL Server};Server=srv"},

        // ADO quoting in, ODBC braces out.
        {"Data Source=srv;Password=\"a;Driver=x\"", "FreeTDS",
         "Driver={FreeTDS};Server=srv;PWD={a;Driver=x};TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Data Source=srv;Password='it''s'", "FreeTDS",
         "Driver={FreeTDS};Server=srv;PWD=it's;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Data Source=srv;Password=\"say \"\"hi\"\"\" ;User ID=u", "FreeTDS",
         "Driver={FreeTDS};Server=srv;UID=u;PWD=say \"hi\";TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Data Source=srv;Password=\"a}b;c\"", "FreeTDS",
         "Driver={FreeTDS};Server=srv;PWD={a}}b;c};TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Data Source=srv;Password=\" padded \"", "FreeTDS",
         "Driver={FreeTDS};Server=srv;PWD={ padded };TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Data Source=srv;Password={x}", "FreeTDS",
         "Driver={FreeTDS};Server=srv;PWD={{x}}};TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Data Source=srv;Password=a=b", "FreeTDS",
         "Driver={FreeTDS};Server=srv;PWD={a=b};TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Data Source=srv;User ID=\"u\";Password=\"\"", "FreeTDS",
         "Driver={FreeTDS};Server=srv;UID=u;PWD=;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Data Source=srv;Application Name=\"x;DSN=y\"", "FreeTDS",
         "Driver={FreeTDS};Server=srv;APP={x;DSN=y};TDS_Version=7.4;ClientCharset=UTF-8"},
        {"Data Source=srv", "Odd}Driver", "Driver={Odd}}Driver};Server=srv"},
    };
    for (const auto& c : cases) {
        // Both inputs are shown because the string alone does not identify a row: "Data
        // Source=tcp:srv,1433", for one, appears with two drivers and has two results.
        SCOPED_TRACE(std::string("configured: ") + c.configured + "\ndriver: " + c.driver);
        // In the rows above, the value loses its ADO quotes first and is put in braces only where
        // ODBC needs them: for a semicolon, a brace, an equals sign or blanks at the edges. A
        // closing brace inside is doubled, so {x} is written as {{x}}} and a}b;c as {a}}b;c}.
        // Quotes and inner blanks need no braces: 'it''s' becomes it's. The driver name is always
        // in braces, hence {Odd}}Driver}.
        EXPECT_EQ(OdbcConnectionString(c.configured, c.driver), c.odbc);
    }
}

// Whatever a password holds, the translated string names one driver and carries the password
// whole as one value.
TEST(ConnectionStringTest, HostilePasswordsStayOneValue) {
    // Between them these hold the separators, braces and quotes of both notations, and text that
    // would pass for a second Driver or a DSN if a value ended too early.
    const std::vector<std::string> passwords = {
        "a;Driver=x", "a};Driver={x", "}}", "{", "x;DSN=y;", "a'b\"c", "=;=", " ;Driver=x ",
    };
    for (const auto& password : passwords) {
        // Writes the password as an ADO value in double quotes, where a double quote inside is
        // doubled and a single one stays: a'b"c becomes "a'b""c". Without the doubling the value
        // would end at the inner quote and the string would be refused as malformed.
        std::string quoted = "\"";
        for (char c : password) {
            quoted += c;
            if (c == '"')
                quoted += '"';
        }
        quoted += '"';
        // User ID comes after the password, so a value that ran on past its closing quote would
        // swallow it and no longer match.
        const std::string odbc =
            OdbcConnectionString("Data Source=srv;Password=" + quoted + ";User ID=u", "FreeTDS");
        // Counted rather than searched for, because a second Driver smuggled in by a password
        // would go unnoticed if the loop stopped at the first.
        int drivers = 0;
        int dsns = 0;
        // Matches none of the passwords, so a result without PWD fails the comparison.
        std::string pwd = "(none)";
        // Parsing takes the braces off again, so the value can be compared with the original
        // password. For a};Driver={x the string holds {a}};Driver={x}: the doubled brace is read
        // as one, and only the last brace closes the value.
        for (const auto& [keyword, value] : ParseOdbcConnectionString(odbc)) {
            if (keyword == "Driver")
                ++drivers;
            if (keyword == "DSN")
                ++dsns;
            if (keyword == "PWD")
                pwd = value;
        }
        SCOPED_TRACE(odbc);
        EXPECT_EQ(drivers, 1);
        EXPECT_EQ(dsns, 0);
        EXPECT_EQ(pwd, password);
    }
}

// Every string in the table holds "topsecret", and the message is compared in full, so a message
// that quoted the offending part would fail.
TEST(ConnectionStringTest, RefusesWhatItCannotTranslateWithoutShowingValues) {
    struct Refusal {
        const char* configured;
        const char* message;
    };
    // The messages name a keyword, in lower case, or the provider, but not the text that is wrong.
    // A part without '=' and a value without a keyword are described only in general, since that
    // text may itself be the password, as it is here.
    const Refusal cases[] = {
        {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=x.accdb;Password=topsecret",
         "The ERP provider 'Microsoft.ACE.OLEDB.12.0' is not a SQL Server provider (SQLNCLI, "
         "SQLOLEDB or MSOLEDBSQL)"},
        {"Provider=MSDASQL;Password=topsecret",
         "The ERP provider 'MSDASQL' is not a SQL Server provider (SQLNCLI, SQLOLEDB or "
         "MSOLEDBSQL)"},
        {"Data Source=srv;Password=\"topsecret",
         "The ERP connection string is malformed: the value of 'password' has no closing quote"},
        {"Data Source=srv;Password=\"top\"secret",
         "The ERP connection string is malformed: text follows the quoted value of 'password'"},
        {"Data Source=srv;Password topsecret",
         "The ERP connection string is malformed: a part has no '='"},
        {"Data Source=srv;=topsecret",
         "The ERP connection string is malformed: a value has no keyword"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured);
        EXPECT_EQ(test::ThrownText<Error>([&] { OdbcConnectionString(c.configured, "FreeTDS"); }),
                  c.message);
    }
    // The length is given because the literal holds a zero byte: 10 characters up to "PWD=", then
    // a, NUL and b make 13. The DSN makes this an ODBC string, so the check also covers strings
    // that would otherwise pass unchanged.
    EXPECT_EQ(test::ThrownText<Error>(
                  [] { OdbcConnectionString(std::string("DSN=x;PWD=a\0b", 13), "FreeTDS"); }),
              "The ERP connection string is malformed: it contains a NUL character");
}

TEST(ConnectionStringTest, TheLoginIsTheUidInAnyCaseOrNone) {
    // The first UID counts here, unlike a repeated keyword in an ADO string, where the last one
    // does. In {a;b}};c} the doubled brace stands for one and the semicolons belong to the value,
    // which gives a;b};c.
    EXPECT_EQ(ConnectionLogin("Driver={FreeTDS};uid={a;b}};c};PWD=p;UID=second"), "a;b};c");
    EXPECT_EQ(ConnectionLogin("Driver={ODBC Driver 18 for SQL Server};Trusted_Connection=yes"), "");
    // USER is not taken as another name for UID, so this string has no login.
    EXPECT_EQ(ConnectionLogin("DSN=x;USER=u"), "");
}

TEST(ConnectionStringTest, SecretsAreThePasswordValues) {
    // Unlike the login, every password counts and not just the first: PWD and its longer form
    // password are both collected, in the order they appear and with their braces removed.
    EXPECT_EQ(ConnectionSecrets("Driver={FreeTDS};UID=u;PWD={a;b}};c};Server=s;password=two"),
              (std::vector<std::string>{"a;b};c", "two"}));
    // An empty password adds no entry, so the list does not hold an empty string for it.
    EXPECT_TRUE(ConnectionSecrets("DSN=x;PWD=").empty());
}

}  // namespace
}  // namespace zv
