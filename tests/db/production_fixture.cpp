#include "tests/db/production_fixture.h"

#include <unistd.h>

#include "db/production/production_tables.h"
#include "db/text.h"
#include "tests/support/servers.h"

namespace zv::test {

std::unique_ptr<ProductionConnection> ServerConnection(std::string password) {
    auto connection = std::make_unique<ProductionConnection>(
        ServerSetting("ZV_MYSQL_LIBRARY"),
        static_cast<unsigned>(std::stoul(ServerSetting("ZV_MYSQL_PORT"))));
    connection->HostName(ServerSetting("ZV_MYSQL_HOST"));
    connection->User(ServerSetting("ZV_MYSQL_USER"));
    connection->Password(std::move(password));
    return connection;
}

std::unique_ptr<ProductionConnection> ServerConnection() {
    return ServerConnection(ServerSetting("ZV_MYSQL_PASSWORD"));
}

void ProductionTest::SetUp() {
    connection = ServerConnection();
    qaux = std::make_unique<ProductionDataset>(kQaux, *connection);
}

void ProductionTest::TearDown() {
    for (const auto& table : tables_)
        Run("drop table if exists " + table);
}

std::string ProductionTest::Table(std::string_view base, std::string_view columns) {
    std::string name = "zvt" + std::to_string(::getpid()) + "_" + std::string(base);
    Run("drop table if exists " + name);
    Run("create table " + name + " (" + std::string(columns) + ")");
    tables_.push_back(name);
    return name;
}

long long ProductionTest::Run(const std::string& sql) {
    qaux->Close();
    qaux->SQL.Clear();
    qaux->SQL.Add(sql);
    qaux->ExecSQL();
    return qaux->RowsAffected();
}

std::string ProductionTest::Scalar(const std::string& sql) {
    qaux->Close();
    qaux->SQL.Clear();
    qaux->SQL.Add("select cast((" + sql + ") as char(4000))");
    qaux->Open();
    Field& field = *qaux->Fields().at(0);
    std::string text = field.IsNull() ? "NULL" : Utf8FromUtf16(field.AsString());
    qaux->Close();
    return text;
}

OwnedDecl::OwnedDecl(std::string name_, std::string sql_, std::vector<FieldDef> fields_)
    : name(std::move(name_)), sql(std::move(sql_)), fields(std::move(fields_)) {
    fieldNames.reserve(fields.size());
    for (auto& f : fields) {
        fieldNames.emplace_back(f.name);
        f.name = fieldNames.back();
    }
    decl = DatasetDecl{name, sql, fields};
}

}  // namespace zv::test
