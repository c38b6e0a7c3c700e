/*
 * Polls the game manager each frame and calls StartGame once when the user's blob exists, then
 * again by timer, with a flag that keeps one restart pending.
 */
#include "scenes/MatchStarter.h"

#include "match/GameManager.h"
#include "match/PlayerController.h"

namespace orb {

// TEMPORARY: the main menu's Play replaces this.
void MatchStarter::Update() {
  GameManager* gm = GameManager::instance;
  if (!gm || !gm->playerInGame) return;
  if (!started_) {
    started_ = true;
    gm->StartGame();
    return;
  }
  if (!restartPending_ && !gm->playerInGame->gameObject().activeSelf()) {
    restartPending_ = true;
    Invoke("StartGame", kRestartDelay, [this, gm] {
      restartPending_ = false;
      gm->StartGame();
    });
  }
}

}  // namespace orb
