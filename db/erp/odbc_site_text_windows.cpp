/*
 * Converts the text to UTF-16 and calls the wide ODBC entry points by name.
 */
#include "db/erp/odbc_site_text.h"

#include "platform/wide_text_windows.h"

namespace zv {

SQLRETURN DriverConnect(SQLHDBC connection, std::string_view connectionString) {
    std::wstring text = WideFromUtf8(connectionString);
    SQLSMALLINT outLength = 0;
    return SQLDriverConnectW(connection, nullptr, reinterpret_cast<SQLWCHAR*>(text.data()), SQL_NTS,
                             nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
}

SQLRETURN SetCurrentCatalog(SQLHDBC connection, std::string_view name) {
    std::wstring text = WideFromUtf8(name);
    // SQL_NTS lets the terminator mark the end, so no byte length has to be worked out from the
    // code units.
    return SQLSetConnectAttrW(connection, SQL_ATTR_CURRENT_CATALOG,
                              reinterpret_cast<SQLPOINTER>(text.data()), SQL_NTS);
}

}  // namespace zv
