/*
 * Turns an escaped exception into report text, built from its class name, the executable's file
 * name, a code offset and its message.
 */
#include "app/setup/startup_error.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "app/setup/error_text.h"
#include "app/setup/exit_status.h"
#include "platform/executable.h"

namespace zv::app {

namespace {

std::string ClassName(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    // The demangler allocates its result with malloc, so the pointer releases it with free rather
    // than delete.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    // When demangling fails, the raw type name stands in, so the report still names the class.
    return status == 0 && name ? name.get() : mangled;
}

std::string ModuleName() {
    try {
        return ExecutablePath().filename().string();
    } catch (const std::exception&) {
        return {};  // the report must not fail in turn
    }
}

}  // namespace

std::string StartupErrorText(const std::exception& error) {
    return ApplicationErrorText(ClassName(error), ModuleName(),
                                OffsetInExecutable(reinterpret_cast<const void*>(&Guarded)),
                                error.what());
}

}  // namespace zv::app
