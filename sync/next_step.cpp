/*
 * Maps what a cycle came to onto its ending and whether to change host. Nothing is stored between
 * calls, so the caller keeps the count of quiet retries and passes it in.
 */
#include "sync/next_step.h"

namespace zv {

NextStep Decide(const CycleOutcome& outcome, int quietRetriesInARow) {
    using Ending = NextStep::Ending;
    const bool otherHolds = outcome.lease.holder == LeaseState::Holder::Other;
    if (!outcome.failure) {
        return {otherHolds ? Ending::Standby : Ending::Written, false};
    }
    // With a count of 0 an Unavailable or a Conflict ends as RolledBack; from 1 on the same error
    // is Failed. Unavailable changes host either way.
    const bool firstInARow = quietRetriesInARow == 0;
    switch (outcome.failure->kind) {
        case Error::Kind::LinkLost:
            return {Ending::Failed, true};
        case Error::Kind::Unavailable:
            return firstInARow ? NextStep{Ending::RolledBack, true}
                               : NextStep{Ending::Failed, true};
        case Error::Kind::Conflict:
            // Only a cluster's lease can have gone to another synchroniser meanwhile.
            if (outcome.cluster && otherHolds)
                return {Ending::Standby, false};
            return firstInARow ? NextStep{Ending::RolledBack, false}
                               : NextStep{Ending::Failed, false};
        case Error::Kind::Failed:
        case Error::Kind::Refused:
        case Error::Kind::BadData:
            break;
    }
    return {Ending::Failed, false};
}

}  // namespace zv
