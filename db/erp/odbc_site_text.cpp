/*
 * Passes the text on byte for byte to the narrow ODBC calls.
 */
#include "db/erp/odbc_site_text.h"

#include <string>

namespace zv {

SQLRETURN DriverConnect(SQLHDBC connection, std::string_view connectionString) {
    // The copy supplies the terminator that SQL_NTS depends on; a string_view need not have one.
    std::string text(connectionString);
    SQLSMALLINT outLength = 0;
    return SQLDriverConnect(connection, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                            nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
}

SQLRETURN SetCurrentCatalog(SQLHDBC connection, std::string_view name) {
    std::string text(name);
    // Here the length travels in bytes instead.
    return SQLSetConnectAttr(connection, SQL_ATTR_CURRENT_CATALOG,
                             reinterpret_cast<SQLPOINTER>(text.data()),
                             static_cast<SQLINTEGER>(text.size()));
}

}  // namespace zv
