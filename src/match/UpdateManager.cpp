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
  // Hundreds of blobs whose parts are mostly out of the cache: each blob's
  // lines are asked for in stages a few blobs ahead (PrefetchOwnFields).
  constexpr size_t kOwnAhead = 8, kPartsAhead = 4;
  const size_t count = playerList.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + kOwnAhead < count) playerList[i + kOwnAhead]->PrefetchOwnFields();
    if (i + kPartsAhead < count) playerList[i + kPartsAhead]->PrefetchParts();
    PlayerController* player = playerList[i];
    if (player->gameObject().activeInHierarchy()) player->UpdateMe();
  }
}

}  // namespace orb
