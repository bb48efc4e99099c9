#include "sync/next_step.h"

namespace zv {

NextStep Decide(const CycleOutcome& outcome, int quietRetriesInARow) {
    using Ending = NextStep::Ending;
    using Pace = NextStep::Pace;
    const bool otherHolds = outcome.lease.holder == LeaseState::Holder::Other;
    if (!outcome.failure) {
        return {otherHolds ? Ending::Standby : Ending::Written, Pace::Interval, false};
    }
    const bool firstInARow = quietRetriesInARow == 0;
    switch (outcome.failure->kind) {
        case Error::Kind::LinkLost:
            return {Ending::Failed, Pace::BackOff, true};
        case Error::Kind::Unavailable:
            return firstInARow ? NextStep{Ending::RolledBack, Pace::Interval, true}
                               : NextStep{Ending::Failed, Pace::BackOff, true};
        case Error::Kind::Conflict:
            // Only a cluster's lease can have gone to another synchroniser meanwhile.
            if (outcome.cluster && otherHolds)
                return {Ending::Standby, Pace::Interval, false};
            return firstInARow ? NextStep{Ending::RolledBack, Pace::Interval, false}
                               : NextStep{Ending::Failed, Pace::BackOff, false};
        case Error::Kind::Failed:
        case Error::Kind::Refused:
        case Error::Kind::BadData:
            break;
    }
    return {Ending::Failed, Pace::BackOff, false};
}

}  // namespace zv
