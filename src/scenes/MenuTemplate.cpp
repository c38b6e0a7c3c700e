#include "scenes/MenuTemplate.h"

#include "menu/MenuUIManager.h"
#include "platform/core/Engine.h"

namespace orb {

MenuUIManager& BuildMenu(Engine& engine, const GameSceneData& data) {
  GameObject& root = engine.CreateObject("MenuUI");
  auto& menu = root.AddComponent<MenuUIManager>();
  const SceneArt& art = data.art;
  for (size_t i = 0; i < art.skins.size(); ++i) {
    menu.skinItemDatas.push_back({art.skins[i].skinName, static_cast<int32_t>(i), 0, art.skins[i].sprite});
  }
  for (size_t i = 0; i < art.fonts.size(); ++i) {
    menu.fontItemDatas.push_back({art.fonts[i].fontName, static_cast<int32_t>(i), 0, art.fonts[i].family});
  }
  return menu;
}

}  // namespace orb
