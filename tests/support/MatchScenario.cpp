/*
 * Turns a scenario into scaled scene data, starts it in a headless game with the autopilot on, and
 * copies the result into plain values. Scaling comes first, then the seed and the statistics are
 * reset, then the start-up frames run and the scene is built. The outcome is read from the global
 * statistics and the current match manager, so it must be taken while the game still exists.
 */
#include "support/MatchScenario.h"

#include <cmath>
#include <limits>

#include "app/RunHarness.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/core/Random.h"
#include "platform/core/Stats.h"

namespace orb::test {

GameSceneData ScenarioData(int scale) {
  GameSceneData d = LoadGameSceneData();
  if (scale == 1) return d;
  // Worked out before playerCount is overwritten below; in the crowd case it is usually a
  // fraction.
  const float area = scale == kCrowd ? static_cast<float>(kCrowdBlobs) / static_cast<float>(d.match.playerCount)
                                     : static_cast<float>(scale);
  // Lengths grow by the root of the area: at scale 4 both ends of each range double, so -10..10
  // would become -20..20.
  const float grow = std::sqrt(area);
  for (auto* range : {&d.match.areaRangeX, &d.match.areaRangeY}) {
    (*range)[0] = static_cast<int32_t>(std::lround((*range)[0] * grow));
    (*range)[1] = static_cast<int32_t>(std::lround((*range)[1] * grow));
  }
  auto times = [area](int32_t n) { return static_cast<int32_t>(std::lround(static_cast<float>(n) * area)); };
  d.match.playerCount = scale == kCrowd ? kCrowdBlobs : d.match.playerCount * scale;
  d.arena.foodCount = scale == kCrowd ? kCrowdFood : d.arena.foodCount * scale;
  d.arena.megaFoodCount = times(d.arena.megaFoodCount);
  d.arena.ghostBonusCount = times(d.arena.ghostBonusCount);
  d.arena.portalCount = times(d.arena.portalCount);
  return d;
}

void StartMatchScenario(HeadlessGame& game, const MatchScenario& scenario) {
  GameSceneData data = ScenarioData(scenario.scale);
  if (!scenario.arenaCloses) data.hud.closingMass = std::numeric_limits<int32_t>::max();
  Random::Seed(scenario.seed);
  RunStats::Reset();
  GameSceneOptions options;
  options.gameMode = scenario.gameMode;
  game.Frames(scenario.startupFrames);
  game.Build(data, WithRunHarness({.autopilot = true, .checkInvariants = scenario.checkInvariants}, options));
}

MatchOutcome CurrentOutcome() {
  MatchOutcome out;
  out.counters = RunStats::Counters();
  for (const RunStats::ViolationRecord& v : RunStats::Violations()) out.violations.push_back(v.what);
  // Without a match manager the counters and violations are still returned, with no positions or
  // masses.
  if (!GameManager::instance) return out;
  for (const PlayerController* p : GameManager::instance->playerList) {
    const glm::vec3 at = p->transform().Position();
    out.positions.push_back(at.x);
    out.positions.push_back(at.y);
    out.masses.push_back(p->currentMass);
  }
  return out;
}

MatchOutcome RunMatchScenario(const MatchScenario& scenario, float seconds) {
  HeadlessGame game({.seed = scenario.seed, .inputSystem = false});
  StartMatchScenario(game, scenario);
  // For 10 s this asks for 599 more frames, 600 with the one already run; start-up frames come on
  // top.
  game.Seconds(seconds - HeadlessGame::kFrame);  // the first frame ran in the start
  return CurrentOutcome();
}

}  // namespace orb::test
