/*
 * Opens a named code page and rethrows the platform's Error as an OptionError, which StatusOf maps
 * to BadOption.
 */
#include "app/setup/code_page_option.h"

#include "app/setup/options.h"
#include "platform/code_page.h"
#include "platform/error.h"

namespace zv::app {

std::unique_ptr<CodePage> OpenCodePage(const std::string& name) {
    try {
        return std::make_unique<CodePage>(name);
    } catch (const Error& e) {
        throw OptionError(e.what());
    }
}

}  // namespace zv::app
