#pragma once

#include <string>
#include <string_view>

namespace zv::app {

// The executable's file name (UTF-8) up to its first ".", every letter after the first in lower
// case: "ZOVUDEVOZIZ.bin" gives "Zovudevoziz".
std::string ApplicationTitle(std::string_view executableFileName);

}  // namespace zv::app
