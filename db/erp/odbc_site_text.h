#pragma once

#include "db/erp/odbc_api.h"

#include <string_view>

namespace zv {

// The calls that hand the driver manager a text the site wrote, which the program holds as
// UTF-8. unixODBC passes narrow text to the driver as it is; Windows' driver manager reads it
// in the ANSI code page, so there it goes as UTF-16.
SQLRETURN DriverConnect(SQLHDBC connection, std::string_view connectionString);
SQLRETURN SetCurrentCatalog(SQLHDBC connection, std::string_view name);

}  // namespace zv
