#pragma once

#include <memory>
#include <string>

namespace zv {
class CodePage;
}

namespace zv::app {

// The ANSI code page --code-page names; one the system does not know is an OptionError.
std::unique_ptr<CodePage> OpenCodePage(const std::string& name);

}  // namespace zv::app
