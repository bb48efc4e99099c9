// The ERP link on Windows: odbc32, which wine hands to the host's unixODBC, so the test reaches
// the PostgreSQL stand-in through psqlODBC and the TDS server through FreeTDS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/erp/erp_connection.h"
#include "db/erp/erp_reader.h"
#include "platform/error.h"
#include "tests/support/link_deadlines.h"
#include "tests/support/servers.h"
#include "tests/support/thrown.h"

namespace zv {
namespace {

struct Rows : ErpRowSink {
    std::vector<std::vector<Value>> rows;
    void Row(std::span<const Value> values) override {
        rows.emplace_back(values.begin(), values.end());
    }
    void Restart() override { rows.clear(); }
};

// `text`: the kind the driver gives a varchar(20) cast (FreeTDS through the TDS server: a memo).
void ExpectTextAndNumberRead(ErpConnection& erp, Kind text) {
    const ErpField fields[] = {{"t", text}, {"n", Kind::Integer}};
    Rows sink;
    const std::size_t read = ReadErpQuery(
        erp, {"probe", "SELECT CAST('Łódź €' AS varchar(20)) AS t, 42 AS n"}, fields, sink);
    ASSERT_EQ(read, 1u);
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(sink.rows[0][0], Value(std::u16string(u"Łódź €")));
    EXPECT_EQ(sink.rows[0][1], Value(std::int64_t{42}));
}

TEST(WindowsErp, ReadsThroughPsqlOdbc) {
    ErpConnection erp("FreeTDS", test::kErpDeadlines);
    erp.ConnectionString(test::ServerSetting("ZV_ERP_CONNECTION"));
    erp.Open();
    ASSERT_TRUE(erp.Connected());
    ExpectTextAndNumberRead(erp, Kind::WideString);
}

TEST(WindowsErp, ReadsThroughFreeTdsFromAnAdoString) {
    ErpConnection erp("FreeTDS", test::kErpDeadlines);
    erp.ConnectionString("Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=" +
                         test::ServerSetting("ZV_TDS_HOST") + "," +
                         test::ServerSetting("ZV_TDS_PORT") +
                         ";Initial Catalog=NEGOCIO;User ID=" + test::ServerSetting("ZV_TDS_USER") +
                         ";Password=" + test::ServerSetting("ZV_TDS_PASSWORD"));
    erp.Open();
    ASSERT_TRUE(erp.Connected());
    ExpectTextAndNumberRead(erp, Kind::WideMemo);
}

TEST(WindowsErp, AFailedOpenShowsTheDriversTextWithoutThePassword) {
    ErpConnection erp("FreeTDS", test::kErpDeadlines);
    erp.ConnectionString(
        "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;UID=u;"
        "PWD=Secr3t-Passw0rd");
    const std::string text = test::ThrownText<Error>([&] { erp.Open(); });
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("Secr3t-Passw0rd"), std::string::npos) << text;
    EXPECT_FALSE(erp.Connected());
}

}  // namespace
}  // namespace zv
