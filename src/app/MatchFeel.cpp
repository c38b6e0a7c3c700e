/*
 * Samples the user's blob and its rivals once per frame and publishes running averages to
 * RunStats. LateUpdate compares this frame's live state with the last one to find where a life
 * begins and ends, and adds to the totals only while the user is alive. Publish derives the
 * measures from those totals after each live frame and when a life ends, so the published values
 * stay current wherever the run stops.
 */
#include "app/MatchFeel.h"

#include <cmath>

#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/core/Stats.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace orb {
namespace {

bool IsRival(const GameManager& gm, const PlayerController& user, const PlayerController& other) {
  if (&other == &user || !other.gameObject().activeSelf() || other.isDeath) return false;
  switch (gm.currentGameMode) {
    case GameManager::GameMode::团队: return other.currentTeamModeColor != user.currentTeamModeColor;
    case GameManager::GameMode::标记: return other.currentTagModeColor != user.currentTagModeColor;
    default: return true;
  }
}

// A blob without a circle collider is treated as a point.
float Radius(const PlayerController& p) { return p.circleCollider ? p.circleCollider->WorldRadius() : 0.0f; }

}  // namespace

void MatchFeel::LateUpdate() {
  const GameManager* gm = GameManager::instance;
  if (!gm || !gm->playerInGame || !gm->mainCamera) return;
  const PlayerController& user = *gm->playerInGame;
  const bool alive = user.gameObject().activeSelf() && !user.isDeath &&
                     gm->currentGameState == GameManager::GameState::Game;
  const float dt = Time::deltaTime();
  // A new life begins. Clearing the marks means a rival already close at this moment counts as an
  // encounter.
  if (alive && !alive_) {
    currentLife_ = 0.0;
    killedThisLife_ = false;
    near_.assign(gm->playerList.size(), false);
  }
  // The life is closed in the first frame that finds the user not alive, and that frame's time is
  // not added to it.
  if (!alive && alive_) {
    ++lives_;
    lifeSeconds_ += currentLife_;
    currentLife_ = 0.0;
    alive_ = false;
    Publish();
  }
  alive_ = alive;
  if (!alive) return;

  currentLife_ += dt;
  aliveSeconds_ += dt;
  if (!killedThisLife_ && user.totalKill > 0) {
    killedThisLife_ = true;
    ++livesWithAKill_;
    firstKillSeconds_ += currentLife_;
  }

  const Camera& camera = *gm->mainCamera;
  const glm::vec2 half = camera.HalfExtents(camera.viewportPixels);
  const glm::vec2 view = glm::vec2(camera.transform().Position());
  const glm::vec2 me = glm::vec2(user.transform().Position());
  const float myRadius = Radius(user);
  // orthographicSize is half the view's height, so half of it is a quarter of that height: size 10
  // shows 20 units and gives a gap of 5.
  const float nearGap = camera.orthographicSize * 0.5f;
  int onScreen = 0;
  // The marks go by position in the list, so a change in its size drops them all and keeps
  // near_[i] in range.
  if (near_.size() != gm->playerList.size()) near_.assign(gm->playerList.size(), false);
  for (size_t i = 0; i < gm->playerList.size(); ++i) {
    const PlayerController& other = *gm->playerList[i];
    if (!IsRival(*gm, user, other)) {
      // A rival that dies nearby and comes back nearby is therefore counted again.
      near_[i] = false;
      continue;
    }
    const glm::vec2 at = glm::vec2(other.transform().Position());
    const float r = Radius(other);
    const glm::vec2 d = glm::abs(at - view);
    // Each axis is tested apart, widened by the radius: with a half width of 16 and r = 2, a
    // centre 17 away still passes.
    if (d.x <= half.x + r && d.y <= half.y + r) ++onScreen;
    const bool near = glm::length(at - me) - r - myRadius < nearGap;
    // Only the step from far to near counts, so staying close adds nothing.
    if (near && !near_[i]) ++encounters_;
    near_[i] = near;
  }
  rivalFrames_ += onScreen;
  ++sampledFrames_;
  Publish();
}

// With no encounter yet, the whole time alive stands in for the gap between them; 90 s with 3
// encounters gives 30. A first-kill time of 0 means no life has had a kill.
void MatchFeel::Publish() const {
  const double frames = static_cast<double>(sampledFrames_);
  RunStats::SetMeasure("feelRivalsOnScreen", frames > 0 ? rivalFrames_ / frames : 0.0);
  RunStats::SetMeasure("feelSecondsBetweenEncounters",
                       encounters_ > 0 ? aliveSeconds_ / static_cast<double>(encounters_) : aliveSeconds_);
  RunStats::SetMeasure("feelEncounters", static_cast<double>(encounters_));
  RunStats::SetMeasure("feelUserSecondsAlive", aliveSeconds_);
  RunStats::SetMeasure("feelLivesEnded", static_cast<double>(lives_));
  // Lives that ended; with none ended yet, the one running counts as it stands.
  RunStats::SetMeasure("feelAverageLifeSeconds", lives_ > 0 ? lifeSeconds_ / static_cast<double>(lives_) : currentLife_);
  RunStats::SetMeasure("feelLivesWithAKill", static_cast<double>(livesWithAKill_));
  RunStats::SetMeasure("feelFirstKillSeconds",
                       livesWithAKill_ > 0 ? firstKillSeconds_ / static_cast<double>(livesWithAKill_) : 0.0);
}

}  // namespace orb
