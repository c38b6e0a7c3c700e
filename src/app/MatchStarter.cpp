/*
 * Starts the first match once the game manager has a user blob, and a further one kNextMatchDelay
 * after the HUD's return callback.
 */
#include "app/MatchStarter.h"

#include "hud/InGameUIManager.h"
#include "match/GameManager.h"

namespace orb {

// TEMPORARY: the main menu's Play replaces this.
void MatchStarter::Update() {
  GameManager* gm = GameManager::instance;
  if (started_ || !gm || !gm->playerInGame) return;
  started_ = true;
  if (InGameUIManager* hud = InGameUIManager::instance) hud->onReturnToMainMenu = [this] { StartNextMatch(); };
  gm->StartGame();
}

void MatchStarter::StartNextMatch() {
  Invoke("StartGame", kNextMatchDelay, [] {
    // Looked up again because the manager may be gone by then.
    if (GameManager::instance) GameManager::instance->StartGame();
  });
}

}  // namespace orb
