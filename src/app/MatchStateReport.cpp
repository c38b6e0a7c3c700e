/*
 * Registers a function that builds a JSON snapshot of the match, from the component's Awake until
 * its OnDestroy. The function keeps nothing between calls: it reads the current GameManager, its
 * camera and its player list afresh, and gives null while there is no GameManager.
 */
#include "app/MatchStateReport.h"

#include <nlohmann/json.hpp>

#include "match/Bomb.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/services/Automation.h"

namespace orb {
namespace {

nlohmann::json Report() {
  const GameManager* gm = GameManager::instance;
  if (!gm) return nullptr;
  using Shape = PlayerController::CharacterType;
  // Without a camera both stay zero, and then only an object exactly at the origin counts as in
  // view.
  glm::vec2 centre(0.0f), half(0.0f);
  if (gm->mainCamera) {
    centre = glm::vec2(gm->mainCamera->transform().Position());
    half = gm->mainCamera->HalfExtents(gm->mainCamera->viewportPixels);
  }
  // share < 1 asks for the inner part of the view.
  auto inView = [&](const GameObject& o, float share = 1.0f) {
    // Tests the object's centre, not its outline: with half.x 10 and share 0.8, a crown 7 to the
    // side is in view and one 9 to the side is not.
    const glm::vec2 d = glm::abs(glm::vec2(o.transform.Position()) - centre);
    return d.x <= half.x * share && d.y <= half.y * share;
  };
  int ghosts = 0, trails = 0, crowns = 0, blasts = 0;
  for (const PlayerController* p : gm->playerList) {
    // Stands before the blob's own check, so a bomb in view counts even when its owner is inactive
    // or outside the view.
    if (p->myBomb && p->myBomb->gameObject().activeInHierarchy() && inView(p->myBomb->gameObject())) ++blasts;
    if (!p->gameObject().activeInHierarchy() || !inView(p->gameObject())) continue;
    ghosts += p->currentCharacterType == Shape::Ghost;
    trails += p->thisTrailRenderer && p->thisTrailRenderer->enabled();
    // The crown itself well inside the view, not only its wearer's centre.
    crowns += p->crownRenderer && p->crownRenderer->enabled() && inView(p->crownRenderer->gameObject(), 0.8f);
  }
  nlohmann::json out = {{"ghostsInView", ghosts}, {"trailsInView", trails}, {"crownsInView", crowns},
                        {"blastsInView", blasts}, {"user", nullptr}};
  // These flags ignore the view and the blob's activity, unlike the counts above; without a user's
  // blob the key stays null.
  if (const PlayerController* u = gm->playerInGame) {
    out["user"] = {{"ghost", u->currentCharacterType == Shape::Ghost},
                   {"trail", u->thisTrailRenderer && u->thisTrailRenderer->enabled()},
                   {"bombOut", u->myBomb && u->myBomb->gameObject().activeInHierarchy()},
                   {"crown", u->crownRenderer && u->crownRenderer->enabled()}};
  }
  return out;
}

}  // namespace

void MatchStateReport::Awake() { provider_ = Automation::AddStateProvider("match", Report); }

void MatchStateReport::OnDestroy() {
  if (provider_) Automation::RemoveStateProvider(provider_);
  provider_ = 0;
}

}  // namespace orb
