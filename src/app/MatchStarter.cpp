#include "app/MatchStarter.h"

#include "match/GameManager.h"
#include "match/PlayerController.h"

namespace orb {

// TEMPORARY: the main menu's Play and the HUD's scoreboard replace this.
void MatchStarter::Update() {
  GameManager* gm = GameManager::instance;
  if (!gm || !gm->playerInGame) return;
  if (!started_) {
    started_ = true;
    StartMatch();
    return;
  }
  if (!restartPending_ && !gm->playerInGame->gameObject().activeSelf()) {
    restartPending_ = true;
    CancelInvoke("CheckFirstPlayer");
    Invoke("StartGame", kRestartDelay, [this] {
      restartPending_ = false;
      StartMatch();
    });
  }
}

void MatchStarter::StartMatch() {
  GameManager* gm = GameManager::instance;
  gm->StartGame();
  using Mode = GameManager::GameMode;
  if (gm->currentGameMode == Mode::自由 || gm->currentGameMode == Mode::团队) {
    InvokeRepeating("CheckFirstPlayer", kLeaderFirstCheck, kLeaderCheckPeriod, [gm] { gm->CheckFirstPlayer(); });
  }
}

}  // namespace orb
