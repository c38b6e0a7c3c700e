#include "menu/MenuUIManager.h"

#include "match/GameManager.h"
#include "menu/ProfileKeys.h"
#include "platform/core/Random.h"
#include "platform/store/ColorPrefs.h"

namespace orb {

void MenuUIManager::Initialize() {
  const GameManager* gm = GameManager::instance;
  if (!gm || gm->inGameObjectColors.empty()) return;
  for (const SkinItemData& skin : skinItemDatas) {
    const std::string key = profile::ColorKey(skin.skinName);
    if (ColorPrefs::GetColor(key) != Color::Clear()) continue;
    const int32_t i = Random::Range(0, static_cast<int32_t>(gm->inGameObjectColors.size()));
    ColorPrefs::SetColor(key, gm->inGameObjectColors[static_cast<size_t>(i)]);
  }
}

}  // namespace orb
