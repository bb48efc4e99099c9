#pragma once

#include <string>
#include <string_view>

#include "db/erp/odbc_handles.h"

namespace zv::bench {

// An ERP connection on the program's ODBC handle owners, with nothing of its dataset layer in
// between.
class OdbcLink {
  public:
    explicit OdbcLink(const std::string& connectionString);

    const OdbcConnection& Connection() const { return connection_; }
    // Runs a statement whose result, if any, is not wanted. UTF-8 in, sent wide.
    void Run(std::string_view sql);

  private:
    OdbcEnvironment environment_;
    OdbcConnection connection_;
};

}  // namespace zv::bench
