#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/production/production_connection.h"

namespace zv::test {

// The columns of the snapshot table as the production schema declares them.
inline constexpr const char* kPendientesColumns =
    "ide varchar(20) not null, ids varchar(4) not null, idanyo int not null, "
    "idped int not null, idlinped int not null, numlinea int not null, "
    "idart varchar(40) not null, cantidad double not null, desart varchar(100), "
    "observaciones varchar(100), primary key (ide, ids, idanyo, idped, idlinped)";

// A production connection with the settings of the private MariaDB server.
std::unique_ptr<ProductionConnection> ServerConnection(std::string password);
std::unique_ptr<ProductionConnection> ServerConnection();

// Runs one statement on the connection's session; returns the rows it affected.
long long RunStatement(ProductionConnection& connection, const std::string& sql);
// The first column of every row of a query as text, `null` for NULL, in the server's order.
std::vector<std::string> FirstColumn(ProductionConnection& connection, const std::string& sql,
                                     std::string_view null = "NULL");
// A table of `manufab` as text, one "a|b|c" line per row, NULL as "NULL", sorted.
std::vector<std::string> TableText(ProductionConnection& connection, const std::string& table);

// Tests against the private server: scratch tables of their own in `manufab`, named per
// process so parallel runs do not meet.
class ProductionTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Creates a scratch table "(<columns>)" and returns its name; dropped after the test.
    std::string Table(std::string_view base, std::string_view columns);
    // Runs one statement.
    long long Run(const std::string& sql);
    // The value of a one-column, one-row query as text ("NULL" for NULL).
    std::string Scalar(const std::string& sql);

    std::unique_ptr<ProductionConnection> connection;

  private:
    std::vector<std::string> tables_;
};

}  // namespace zv::test
