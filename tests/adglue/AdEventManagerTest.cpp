/*
 * Checks how ad callbacks are registered under string ids and run when a native message carrying
 * the same id arrives. The tests drive the registry, then observe it through the handlers held by
 * the ad service, the registry's own events and the log lines the fixture captures. Reward
 * callbacks share one fixed id, so a new one replaces the last, while acquired events each get a
 * fresh id and coexist. Messages are delivered by hand, so a callback's effect can be counted
 * right after the call.
 */
#include <regex>
#include <set>

#include "AdGlueFixture.h"
#include "adglue/AdEventManager.h"

namespace orb::test {
namespace {

using AdEventManagerTest = AdGlueTest;

TEST_F(AdEventManagerTest, FreshIdsHaveTheHyphenatedHexFormAndDiffer) {
  const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = AutoEvent().EventId;
    ASSERT_EQ(id.size(), 36u);
    ASSERT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  // The set drops duplicates, so a single repeated id would leave 999 or fewer.
  EXPECT_EQ(seen.size(), 1000u);
}

TEST_F(AdEventManagerTest, TheRegistryIsCreatedOnceOnFirstUseAndSurvivesSceneChanges) {
  engine->RegisterScene(5, "Other", [](Engine&) {});
  AdEventManager& first = AdEventManager::Instance();
  EXPECT_EQ(&AdEventManager::Instance(), &first);
  engine->LoadSceneAsync(5);
  Frames(1);
  // Comparing addresses shows that the scene change kept the same object rather than building an
  // equal one.
  EXPECT_EQ(&AdEventManager::Instance(), &first);
  EXPECT_EQ(engine->Find("AdEventManager"), &first.gameObject());
  EXPECT_TRUE(first.gameObject().IsPersistent());
}

TEST_F(AdEventManagerTest, TwoPostRewardsBeforeARewardRunOnlyTheSecondCallback) {
  int firstRuns = 0, secondRuns = 0;
  AdEventManager::PostReward([&] { ++firstRuns; });
  AdEventManager::PostReward([&] { ++secondRuns; });
  EXPECT_TRUE(Logged("event:6753063436134 register success"));
  EXPECT_TRUE(Logged("event:6753063436134 unregister success"));
  // Replacing the callback does not cancel the first request: each call asks for its own video.
  EXPECT_EQ(AdService::GetCounts().rewardedVideos, 2);
  // The lines carry their colours: the result inside the line's own colour.
  const auto registered = std::find_if(lines.begin(), lines.end(),
                                       [](const Line& l) { return l.text == "event:6753063436134 register success"; });
  EXPECT_EQ(registered->marked,
            ColorText("event:6753063436134 register " + ColorText("success", LogColor::Green), LogColor::Cyan));

  EXPECT_TRUE(AdService::ReceiveNativeMessage(AdEventManager::kRewardEventId));
  EXPECT_EQ(firstRuns, 0);
  EXPECT_EQ(secondRuns, 1);
}

TEST_F(AdEventManagerTest, ARewardMessageTwiceRunsTheCallbackTwice) {
  int runs = 0;
  AdEventManager::PostReward([&] { ++runs; });
  AdService::ReceiveNativeMessage(AdEventManager::kRewardEventId);
  AdService::ReceiveNativeMessage(AdEventManager::kRewardEventId);
  // Delivery does not use up the registration; the callback stays until it is replaced or
  // released.
  EXPECT_EQ(runs, 2);
}

TEST_F(AdEventManagerTest, AMessageNobodyRegisteredRunsNothing) {
  int runs = 0;
  AdEventManager::PostReward([&] { ++runs; });
  // Adds 10 rather than 1, so the total tells which callback ran: 10 is this one alone, 11 would
  // be both.
  const AutoEvent other = AdEventManager::AcquireEvent([&] { runs += 10; });
  EXPECT_FALSE(AdService::ReceiveNativeMessage("6753063436135"));
  EXPECT_FALSE(AdService::ReceiveNativeMessage(""));
  // Ids must match exactly; a trailing newline is not trimmed away.
  EXPECT_FALSE(AdService::ReceiveNativeMessage(std::string(AdEventManager::kRewardEventId) + "\n"));
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(AdService::ReceiveNativeMessage(other.EventId));
  EXPECT_EQ(runs, 10);
}

TEST_F(AdEventManagerTest, AcquiringTwiceWithOneCallbackRegistersTwoRecords) {
  int runs = 0;
  auto callback = [&] { ++runs; };
  const AutoEvent a = AdEventManager::AcquireEvent(callback);
  const AutoEvent b = AdEventManager::AcquireEvent(callback);
  EXPECT_NE(a.EventId, b.EventId);
  EXPECT_FALSE(a == b);
  EXPECT_EQ(AdEventManager::Instance().events.size(), 2u);
  EXPECT_TRUE(AdService::HasNativeHandler(a.EventId));
  EXPECT_TRUE(AdService::HasNativeHandler(b.EventId));
  b.Release();
  EXPECT_FALSE(AdService::HasNativeHandler(b.EventId));
  EXPECT_TRUE(Logged("event:" + b.EventId + " unregister success"));
  // Releasing what is not registered: nothing, no line.
  const size_t before = lines.size();
  // The earlier unregister line is still in the log, so only an unchanged line count can show that
  // this second release stays silent.
  AdEventManager::ReleaseEvent(b.EventId);
  EXPECT_EQ(lines.size(), before);
}

TEST_F(AdEventManagerTest, AnEmptyCallbackRequestsNoVideo) {
  AdEventManager::PostReward({});
  EXPECT_EQ(AdService::GetCounts().rewardedVideos, 0);
  EXPECT_FALSE(AdService::HasNativeHandler(AdEventManager::kRewardEventId));
}

TEST_F(AdEventManagerTest, AnIdTakenByAnotherHandlerIsLoggedAsAFailureAndKept) {
  AdService::AddNativeHandler("taken", [](const std::string&) {});
  AutoEvent event([] {});
  // Overwrites the generated id to force a clash with the handler added above.
  event.EventId = "taken";
  AdEventManager::Instance().InternalEvent(event);
  EXPECT_TRUE(Logged("event:taken register failure"));
  // The record stays although its handler was refused, so an entry in events does not prove that
  // messages reach it.
  EXPECT_TRUE(AdEventManager::Instance().events.contains("taken"));
}

TEST_F(AdEventManagerTest, DisablingTheRegistryReleasesEveryEvent) {
  AdEventManager::PostReward([] {});
  const AutoEvent other = AdEventManager::AcquireEvent([] {});
  // Covers both kinds of id at once, the fixed reward id and a generated one.
  AdEventManager::Instance().SetEnabled(false);
  EXPECT_TRUE(AdEventManager::Instance().events.empty());
  EXPECT_FALSE(AdService::HasNativeHandler(AdEventManager::kRewardEventId));
  EXPECT_FALSE(AdService::HasNativeHandler(other.EventId));
  EXPECT_TRUE(Logged("event:" + other.EventId + " unregister success"));
}

}  // namespace
}  // namespace orb::test
