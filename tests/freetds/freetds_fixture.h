#pragma once

#include <string>
#include <vector>

#include "tests/e2e/sync_fixture.h"

namespace zv::test {

// The built program reading the ERP through FreeTDS, the default driver, and the TDS server in
// front of the stand-in; line 5 of config.ini is the ADO string a desktop site has.
class FreeTdsTest : public SyncTest {
  protected:
    std::string ErpLine() const override { return erp.AdoConnectionString(); }

    // One pending line of order 500 with its article, its remark and its header.
    void OneOrder();
    // The SQL Server type the TDS server reports for an ERP column (its comment on the
    // stand-in), as in "nvarchar(max)" or "int identity".
    void SqlServerType(const std::string& table, const std::string& column,
                       const std::string& type);
    // Every production table the cycle writes, whole, in one list.
    std::vector<std::string> Written();
};

}  // namespace zv::test
