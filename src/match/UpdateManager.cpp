#include "match/UpdateManager.h"

#include "match/GameManager.h"
#include "match/PlayerController.h"

namespace orb {

void UpdateManager::Initialize() {
  playerList.assign(GameManager::instance->playerList.begin(), GameManager::instance->playerList.end());
  isInit = true;
}

void UpdateManager::Update() {
  if (!isInit) return;
  for (PlayerController* player : playerList) {
    if (player->gameObject().activeInHierarchy()) player->UpdateMe();
  }
}

}  // namespace orb
