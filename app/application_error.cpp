/*
 * Reports an exception that nothing else caught: its class, the executable's file name, an address
 * and the message go into one text, shown in a box on a desktop and through the standard error box
 * otherwise.
 */
#include "app/application_error.h"

#include <cxxabi.h>

#include <QFile>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "app/error_box.h"
#include "app/error_text.h"
#include "platform/executable.h"

// Set by the linker: where the executable's image starts in memory.
extern "C" const char __executable_start;

namespace zv::app {

namespace {

QString ClassName(const std::exception& error) {
    // Through a reference to a polymorphic type, typeid gives the class that was thrown, not
    // std::exception.
    const char* mangled = typeid(error).name();
    int status = 0;
    // The demangled name comes from malloc, so it is released with free, not delete.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    // A name that cannot be demangled is reported in its mangled form.
    return QString::fromUtf8(status == 0 && name ? name.get() : mangled);
}

QString ModuleName() {
    try {
        return QFile::decodeName(QByteArray::fromStdString(ExecutablePath().filename().string()));
    } catch (const std::exception&) {
        return QString();  // the report must not fail in turn
    }
}

}  // namespace

void ShowApplicationError(bool desktop, const std::exception& error, const void* startup) {
    // The offset from the image's start stays the same wherever the system loads the executable,
    // so reports of separate runs can be compared.
    const auto address =
        reinterpret_cast<quintptr>(startup) - reinterpret_cast<quintptr>(&__executable_start);
    const QString text = ApplicationErrorText(ClassName(error), ModuleName(), address,
                                              QString::fromUtf8(error.what()));
    const QString caption = QStringLiteral("Application Error");
    if (desktop) {
        ExecErrorMessageBox(caption, text, nullptr);
    } else {
        StandardErrorBox().Show(caption, text);
    }
}

}  // namespace zv::app
