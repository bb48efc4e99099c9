#pragma once

#include <QString>

namespace zv::app {

// The executable's file name up to its first ".", every character after the first in lower
// case: "ZOVUDEVOZIZ.bin" gives "Zovudevoziz".
QString ApplicationTitle(const QString& executableFileName);

}  // namespace zv::app
