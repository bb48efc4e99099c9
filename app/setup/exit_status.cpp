/*
 * Turns escaped exceptions into exit statuses: Guarded runs the body, reports a failure through
 * its callback and returns the code StatusOf chooses.
 */
#include "app/setup/exit_status.h"

#include <stdexcept>

#include "app/setup/options.h"

namespace zv::app {

std::string ExitStatusHelp() {
    std::string text = "Exit status:\n";
    for (const auto& [status, meaning] : kExitStatuses)
        text += "  " + std::to_string(Code(status)) + "  " + meaning + "\n";
    return text;
}

ExitStatus StatusOf(const std::exception& error) {
    // The pointer form of dynamic_cast yields null on a mismatch instead of throwing.
    return dynamic_cast<const OptionError*>(&error) != nullptr ? ExitStatus::BadOption
                                                               : ExitStatus::NotStarted;
}

int Guarded(const std::function<int()>& body,
            const std::function<void(ExitStatus, const std::exception&)>& tell) {
    try {
        return body();
    } catch (const std::exception& e) {
        // An exception thrown by the callback itself is not caught here and leaves Guarded.
        tell(StatusOf(e), e);
        return Code(StatusOf(e));
    } catch (...) {
        const std::runtime_error unknown("Unknown exception");
        tell(StatusOf(unknown), unknown);
        return Code(StatusOf(unknown));
    }
}

}  // namespace zv::app
