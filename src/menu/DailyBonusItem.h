#pragma once
// One day of the daily bonus: its number, its reward, and whether it can be
// collected now (the menu's daily rule decides; see MenuUIManager).
#include <cstdint>

#include "platform/core/Object.h"

namespace orb {

namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui

class DailyBonusItem : public Component {
 public:
  int32_t index = 0;  // the day, from 1
  int32_t price = 0;  // the day's coins
  bool active = false;
  ui::Button* collectButton = nullptr;
  ui::Text* dayHeaderText = nullptr;
  ui::Text* coinText = nullptr;
  ui::Image* background = nullptr;  // the item's own image: opaque when collectable

  void Initialize();
  void ClickCollectButton();
};

}  // namespace orb
