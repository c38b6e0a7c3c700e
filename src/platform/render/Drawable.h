#pragma once
// Components the renderer draws: sprites, trails and world text.
//
// Every drawable has a sorting layer and an order within it; the renderer
// draws by layer, then order, then creation (earlier first, so later ones
// land on top). The components only hold what to draw; Renderer.cpp draws.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Object.h"

namespace orb {

class Engine;

class Drawable : public Component {
 public:
  enum class Kind { Sprite, Trail, Text };

  int sortingLayer = 0;
  int sortingOrder = 0;

  ~Drawable() override;
  Kind kind() const { return kind_; }
  uint64_t creationIndex() const { return creation_; }

  // Every live drawable, in creation order (the renderer filters by engine).
  static const std::vector<Drawable*>& All();

  // Renderer state: the pixel size the current picture was made for, so
  // small zoom changes do not re-rasterise.
  int rasterPixels = 0;

 protected:
  explicit Drawable(Kind kind);

 private:
  Kind kind_;
  uint64_t creation_;
  size_t slot_ = 0;  // place in the registry (kept up to date when it closes holes)
};

}  // namespace orb
