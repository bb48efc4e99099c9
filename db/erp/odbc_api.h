#pragma once

// The ODBC API; Windows' ODBC headers need windows.h before them.
#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
