/*
 * Turns a look at the writer lock that throws into a failed probe carrying the error's text.
 */
#include "db/production/writer_lock.h"

#include <exception>

namespace zv {

LockProbe WriterLock::Probe() {
    LockProbe probe{Subject(), false, {}};
    try {
        Look(probe);
    } catch (const std::exception& e) {
        probe.passed = false;
        probe.text = e.what();
    }
    return probe;
}

}  // namespace zv
