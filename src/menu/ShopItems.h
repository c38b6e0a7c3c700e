#pragma once
// The shop's catalogue records, filled from the scene data's art catalogue.
#include <cstdint>
#include <string>

namespace orb {

// One skin of the catalogue: skinSprite names the face picture, whose own
// name equals skinName.
struct SkinItemData {
  std::string skinName;
  int32_t skinShowingIndex = 0;
  int32_t skinPrice = 0;
  std::string skinSprite;
};

// One nameplate font of the catalogue; fontValue is the font family.
struct FontItemData {
  std::string fontName;
  int32_t fontShowingIndex = 0;
  int32_t fontPrice = 0;
  std::string fontValue;
};

}  // namespace orb
