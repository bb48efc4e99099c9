/*
 * Turns a step into a fixed phrase, returned as a view of a string literal, so it stays valid for
 * the whole run.
 */
#include "sync/cycle_step.h"

namespace zv {

std::string_view StepText(CycleStep step) {
    switch (step) {
        case CycleStep::ReadingLines:
            return "reading the pending lines";
        case CycleStep::ReadingHeaders:
            return "reading the pending headers";
        case CycleStep::Locking:
            return "taking the lock";
        case CycleStep::Snapshot:
            return "writing pedidospendientes and articulos";
        case CycleStep::Staging:
            return "writing pedidostmp";
        case CycleStep::Merging:
            return "writing pedidos and lineaspedidos";
        case CycleStep::Committing:
            return "committing";
    }
    // Reached only by a value outside the enumerators, which gives an empty text.
    return {};
}

}  // namespace zv
