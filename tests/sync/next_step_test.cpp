// What follows a cycle, decided from its outcome alone: no server is needed to try every case.
#include "sync/next_step.h"

#include <gtest/gtest.h>

#include <optional>

namespace zv {
namespace {

using Ending = NextStep::Ending;
using Kind = Error::Kind;
using Holder = LeaseState::Holder;

// Builds a finished cycle from just the three things the cases vary. Whatever else CycleOutcome
// holds keeps the value it is constructed with, so a decision that came to need another field
// would need it added here.
CycleOutcome Outcome(std::optional<Kind> failure, bool cluster, Holder holder) {
    CycleOutcome outcome;
    // Without a kind no failure is set, which is how a cycle that went through looks. The message
    // is the same for every kind, so the cases differ by kind and not by text.
    if (failure)
        outcome.failure = CycleOutcome::Failure{"SQL Error: x", *failure};
    outcome.cluster = cluster;
    outcome.lease.holder = holder;
    return outcome;
}

// Who holds the lease is weighed before the retries: a Conflict with Holder::Other is Standby at 0
// and at 1. Otherwise a Conflict or Unavailable is RolledBack with no quiet retry before it and
// Failed after one. LinkLost is Failed at once, and it asks for a failover even on a single
// server.
TEST(NextStep, FollowsFromTheEndingTheServerAndTheRetriesBefore) {
    const struct {
        const char* what;
        std::optional<Kind> failure;
        bool cluster;
        Holder holder;
        int quietRetries;
        // The ending first, then whether to fail over.
        NextStep expected;
    } cases[] = {
        {"wrote", std::nullopt, false, Holder::Us, 0, {Ending::Written, false}},
        {"nothing pending", std::nullopt, true, Holder::Unknown, 0, {Ending::Written, false}},
        {"another holds the lock", std::nullopt, false, Holder::Other, 0, {Ending::Standby, false}},
        {"another holds the lease", std::nullopt, true, Holder::Other, 1, {Ending::Standby, false}},
        {"link lost", Kind::LinkLost, false, Holder::Us, 0, {Ending::Failed, true}},
        {"node lost on a cluster", Kind::LinkLost, true, Holder::Us, 1, {Ending::Failed, true}},
        {"node not ready, first",
         Kind::Unavailable,
         true,
         Holder::Unknown,
         0,
         {Ending::RolledBack, true}},
        {"node not ready, again",
         Kind::Unavailable,
         true,
         Holder::Unknown,
         1,
         {Ending::Failed, true}},
        {"conflict, first", Kind::Conflict, true, Holder::Us, 0, {Ending::RolledBack, false}},
        {"conflict, lease not asked",
         Kind::Conflict,
         true,
         Holder::Unknown,
         0,
         {Ending::RolledBack, false}},
        {"conflict, again", Kind::Conflict, true, Holder::Us, 1, {Ending::Failed, false}},
        {"race for the lease lost",
         Kind::Conflict,
         true,
         Holder::Other,
         0,
         {Ending::Standby, false}},
        {"race lost after a conflict",
         Kind::Conflict,
         true,
         Holder::Other,
         1,
         {Ending::Standby, false}},
        {"deadlock on a single server",
         Kind::Conflict,
         false,
         Holder::Us,
         0,
         {Ending::RolledBack, false}},
        {"deadlock on a single server, again",
         Kind::Conflict,
         false,
         Holder::Us,
         1,
         {Ending::Failed, false}},
        {"refused statement", Kind::Refused, false, Holder::Us, 0, {Ending::Failed, false}},
        {"refused value", Kind::BadData, true, Holder::Unknown, 0, {Ending::Failed, false}},
        {"anything else", Kind::Failed, false, Holder::Unknown, 0, {Ending::Failed, false}},
    };
    for (const auto& c : cases) {
        // Every case goes through the same two expectations, so the trace is what tells which one
        // failed.
        SCOPED_TRACE(c.what);
        const NextStep step = Decide(Outcome(c.failure, c.cluster, c.holder), c.quietRetries);
        EXPECT_EQ(step.ending, c.expected.ending);
        EXPECT_EQ(step.failOver, c.expected.failOver);
    }
}

}  // namespace
}  // namespace zv
