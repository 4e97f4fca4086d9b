// The sweeps behind `fennow serve`: finished sweeps are kept least recently used first within both
// bounds, and a cancelled or failed sweep is never answered from the cache.
#include "sweep_service.h"
#include "web_profiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fennow_web {
namespace {

fennow_settings withLicences(double licences, int32_t scenarioType = 0) {
  fennow_settings settings;
  fennow_settings_init(&settings);
  settings.licence_density = licences;
  settings.scenario_type = scenarioType;
  return settings;
}

// Waits for the end of the sweep; its last state.
SweepStatus finished(SweepService& service, const std::string& id) {
  std::optional<SweepStatus> status = service.status(id);
  while (status && (status->state == SweepState::Queued || status->state == SweepState::Running)) {
    status = service.waitForChange(id, status->version, 60000);
  }
  EXPECT_TRUE(status.has_value()) << id;
  return status.value_or(SweepStatus{});
}

std::string runToEnd(SweepService& service, const fennow_settings& settings) {
  const SweepService::Submission submission = service.submit(settings);
  EXPECT_FALSE(submission.id.empty());
  EXPECT_EQ(finished(service, submission.id).state, SweepState::Done);
  return submission.id;
}

TEST(SweepService, KeepsTheMostRecentlyUsedSweepsWithinTheCountBound) {
  ServiceLimits limits;
  limits.workers = 1;
  limits.cachedSweeps = 2;
  SweepService service(limits);
  const std::string a = runToEnd(service, withLicences(5.0));
  const std::string b = runToEnd(service, withLicences(4.0));
  ASSERT_TRUE(service.status(a));  // reading a makes b the least recently used
  const std::string c = runToEnd(service, withLicences(3.0));
  EXPECT_FALSE(service.status(b));
  EXPECT_EQ(service.status(a)->state, SweepState::Done);
  EXPECT_EQ(service.status(c)->state, SweepState::Done);

  const SweepService::Submission again = service.submit(withLicences(5.0));
  EXPECT_EQ(again.id, a);
  EXPECT_TRUE(again.cached);
  const SweepService::Submission forgotten = service.submit(withLicences(4.0));
  EXPECT_FALSE(forgotten.cached);
  EXPECT_NE(forgotten.id, b);
  EXPECT_EQ(finished(service, forgotten.id).state, SweepState::Done);
}

TEST(SweepService, KeepsOnlyTheLastFinishedSweepWhenTheMemoryBoundIsTiny) {
  ServiceLimits limits;
  limits.workers = 1;
  limits.cachedBytes = 1;
  SweepService service(limits);
  const std::string a = runToEnd(service, withLicences(5.0));
  const std::string b = runToEnd(service, withLicences(4.0));
  EXPECT_FALSE(service.status(a));
  ASSERT_TRUE(service.status(b));
  EXPECT_NE(service.status(b)->result, nullptr);
}

TEST(SweepService, QueuesUpToItsBoundAndTurnsTheRestAway) {
  // No workers: nothing leaves the queue, however fast sweeps would run.
  ServiceLimits limits;
  limits.workers = 0;
  limits.queued = 3;
  SweepService service(limits);
  std::vector<std::string> accepted;
  for (int i = 0; i < 5; ++i) {
    const SweepService::Submission submission = service.submit(withLicences(40.0 + i, 4));
    EXPECT_FALSE(submission.cached);
    if (!submission.id.empty()) accepted.push_back(submission.id);
  }
  ASSERT_EQ(accepted.size(), 3u);
  for (const std::string& id : accepted) EXPECT_EQ(service.status(id)->state, SweepState::Queued);
  // A submission identical to a queued one is answered with it, even with the queue full.
  const SweepService::Submission same = service.submit(withLicences(41.0, 4));
  EXPECT_EQ(same.id, accepted[1]);
  EXPECT_TRUE(same.cached);

  // Cancelling a queued sweep frees its place, and its settings are queued afresh when asked again.
  EXPECT_TRUE(service.cancel(accepted[1]));
  EXPECT_EQ(service.status(accepted[1])->state, SweepState::Cancelled);
  EXPECT_FALSE(service.cancel(accepted[1]));
  const SweepService::Submission again = service.submit(withLicences(41.0, 4));
  EXPECT_FALSE(again.cached);
  EXPECT_NE(again.id, accepted[1]);
  EXPECT_TRUE(service.submit(withLicences(50.0, 4)).id.empty());

  // Stopping cancels what waits and turns later submissions away.
  service.stop();
  EXPECT_EQ(service.status(again.id)->state, SweepState::Cancelled);
  EXPECT_TRUE(service.submit(withLicences(60.0, 4)).id.empty());
}

TEST(SweepService, RunsCancelledAndFailedSettingsAgainWhenAskedAgain) {
  ServiceLimits limits;
  limits.workers = 1;
  SweepService service(limits);
  // A running sweep cancelled (or done first, on a fast machine).
  const SweepService::Submission running = service.submit(withLicences(6.0, 4));
  EXPECT_TRUE(service.cancel(running.id) || finished(service, running.id).state == SweepState::Done);
  const SweepState ended = finished(service, running.id).state;
  EXPECT_TRUE(ended == SweepState::Cancelled || ended == SweepState::Done) << stateName(ended);
  if (ended == SweepState::Cancelled) {
    const SweepService::Submission again = service.submit(withLicences(6.0, 4));
    EXPECT_FALSE(again.cached);
    EXPECT_NE(again.id, running.id);
    service.cancel(again.id);
    finished(service, again.id);
  }

  // The engine's own rejection fails the sweep, with its reason.
  const SweepService::Submission bad = service.submit(withLicences(1e300));
  const SweepStatus failed = finished(service, bad.id);
  EXPECT_EQ(failed.state, SweepState::Failed);
  EXPECT_NE(failed.error.find("licence_density"), std::string::npos) << failed.error;
  EXPECT_FALSE(service.submit(withLicences(1e300)).cached);
}


// A queued sweep keeps its own share of the profile, so the requester may let go of it at once; the
// profile's text is part of the cache key, and settings.profile without an owner plays no part.
TEST(SweepService, KeepsTheProfileOfAQueuedSweepAndKeysTheCacheByIt) {
  ServiceLimits limits;
  limits.workers = 1;
  SweepService service(limits);
  const SweepService::Submission first = service.submit(withLicences(7.0, 1));  // keeps the worker busy
  ProfileHandle pike = builtinProfile(5);
  ASSERT_NE(pike, nullptr);
  const SweepService::Submission withProfile = service.submit(withLicences(7.0), pike);
  pike.reset();
  EXPECT_EQ(finished(service, withProfile.id).state, SweepState::Done);
  EXPECT_EQ(finished(service, first.id).state, SweepState::Done);

  EXPECT_EQ(service.submit(withLicences(7.0), builtinProfile(5)).id, withProfile.id);
  EXPECT_NE(service.submit(withLicences(7.0), builtinProfile(9)).id, withProfile.id);
  fennow_settings unowned = withLicences(7.0);
  const ProfileHandle zander = builtinProfile(9);
  unowned.profile = zander.get();
  const SweepService::Submission plain = service.submit(unowned);
  EXPECT_NE(plain.id, withProfile.id);
  EXPECT_EQ(finished(service, plain.id).settings.profile, nullptr);
}

}  // namespace
}  // namespace fennow_web
