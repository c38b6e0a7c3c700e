#pragma once
// The whole-match scenario every long run shares: the shipped game scene,
// the pilot flying the user's blob, matches starting by themselves and the
// match's rules checked every frame, from a seed and in a game mode. The
// determinism test runs it twice, the report test holds the program's
// headless report against it, the match benchmark measures its frames.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scenes/GameScene.h"
#include "support/HeadlessGame.h"

namespace orb::test {

inline constexpr int kCrowd = 0;
inline constexpr int kCrowdBlobs = 601;
inline constexpr int kCrowdFood = 10000;

struct MatchScenario {
  uint64_t seed = 9;
  std::optional<int32_t> gameMode{};  // the scene data's mode when unset
  // The arena's scale k: k times the blobs and every kind of item on k times
  // the area, so the density stays that of the shipped arena (1); kCrowd is
  // 600 AI blobs and the user among 10 000 food items at the shipped blob
  // density (mega food, ghost bonuses and portals grow with the area).
  int scale = 1;
  // The per-frame rule checks (a benchmark leaves them out of its frames).
  bool checkInvariants = true;
  // Whether a rich arena closes (the HUD's closing mass): a benchmark keeps
  // its arena running, since k times the blobs reach that mass sooner and a
  // closed arena measures an empty field.
  bool arenaCloses = true;
  // Frames run before the scene is built, as the program's start-up scene
  // runs them (its report's gameSceneFrame less one): the game clock is on
  // that far when the game scene starts.
  int startupFrames = 0;
};

// The shipped scene data at a scale (see MatchScenario::scale).
GameSceneData ScenarioData(int scale);

// Builds the scenario's scene into game and runs its first frame.
void StartMatchScenario(HeadlessGame& game, const MatchScenario& scenario);

// What a run leaves: the run's counters, every blob's place and mass, and the
// rule violations.
struct MatchOutcome {
  std::map<std::string, int64_t, std::less<>> counters;
  std::vector<float> positions;  // x, y of each blob in player order
  std::vector<int32_t> masses;
  std::vector<std::string> violations;
};
MatchOutcome CurrentOutcome();

// The scenario played for that much game time in a headless game of its own.
MatchOutcome RunMatchScenario(const MatchScenario& scenario, float seconds);

}  // namespace orb::test
