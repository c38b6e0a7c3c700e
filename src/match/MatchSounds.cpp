/*
 * Decides which match effects are heard. A blob passes when it is the user's own or, for seen
 * effects, when its position lies within the main camera's view; a passing call goes on to
 * sound::PlayGameEffect.
 */
#include "match/MatchSounds.h"

#include <glm/glm.hpp>

#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/render/Camera.h"

namespace orb {
namespace {

bool IsUser(const PlayerController& p) { return p.playerType == PlayerController::PlayerType::Player; }

bool InView(const PlayerController& p) {
  const GameManager* gm = GameManager::instance;
  // Outside the Game state nothing counts as seen, though the user's own effects still play.
  if (!gm || !gm->mainCamera || gm->currentGameState != GameManager::GameState::Game) return false;
  const Camera& camera = *gm->mainCamera;
  const glm::vec2 half = camera.HalfExtents(camera.viewportPixels);
  const glm::vec2 d = glm::abs(glm::vec2(p.transform().Position()) - glm::vec2(camera.transform().Position()));
  return d.x <= half.x && d.y <= half.y;
}

}  // namespace

void PlayUserEffect(const PlayerController& player, sound::Sfx sfx) {
  if (IsUser(player)) sound::PlayGameEffect(sfx);
}

void PlaySeenEffect(const PlayerController& player, sound::Sfx sfx) {
  if (IsUser(player) || InView(player)) sound::PlayGameEffect(sfx);
}

}  // namespace orb
