// The sweeps behind `fennow serve`: finished sweeps are kept least recently used first within both
// bounds, and a cancelled or failed sweep is never answered from the cache.
#include "sweep_service.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(SweepService, RunsCancelledAndFailedSettingsAgainWhenAskedAgain) {
  ServiceLimits limits;
  limits.workers = 1;
  SweepService service(limits);
  // A queued sweep behind a running one: both cancelled.
  const SweepService::Submission running = service.submit(withLicences(6.0, 4));
  const SweepService::Submission queued = service.submit(withLicences(7.0, 4));
  EXPECT_TRUE(service.cancel(queued.id));
  EXPECT_TRUE(service.cancel(running.id) || finished(service, running.id).state == SweepState::Done);
  EXPECT_EQ(finished(service, queued.id).state, SweepState::Cancelled);
  const SweepService::Submission again = service.submit(withLicences(7.0, 4));
  EXPECT_FALSE(again.cached);
  EXPECT_NE(again.id, queued.id);
  EXPECT_TRUE(service.cancel(again.id));
  EXPECT_EQ(finished(service, again.id).state, SweepState::Cancelled);

  // The engine's own rejection fails the sweep, with its reason.
  const SweepService::Submission bad = service.submit(withLicences(1e300));
  const SweepStatus failed = finished(service, bad.id);
  EXPECT_EQ(failed.state, SweepState::Failed);
  EXPECT_NE(failed.error.find("licence_density"), std::string::npos) << failed.error;
  EXPECT_FALSE(service.submit(withLicences(1e300)).cached);
}

}  // namespace
}  // namespace fennow_web
