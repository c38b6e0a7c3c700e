#pragma once
// The match's per-frame driver: once per frame, UpdateMe of every active
// player in index order, whether a match runs or the menu shows.
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"

namespace orb {

class PlayerController;

class UpdateManager : public Component, public SingleInstance<UpdateManager> {
 public:
  UpdateManager() : SingleInstance(this) {}

  bool isInit = false;
  std::vector<PlayerController*> playerList;

  // Copies GameManager's finished player list; called once at start-up.
  void Initialize();
  void Update() override;
};

}  // namespace orb
