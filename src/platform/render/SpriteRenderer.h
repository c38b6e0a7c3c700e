#pragma once
// Draws one sprite (an SVG under data/sprites/) on the object's transform.
//
//   auto& body = blob.AddComponent<SpriteRenderer>("blob/body");
//   body.color = {1, 0.35f, 0.37f, 1};   // tints the sprite; alpha fades it
//
// The sprite is drawn as a quad through the object's full transform (the
// interpolated RenderMatrix), so rotation, non-uniform scale and a half turn
// about the x axis (which mirrors it upside down) all come out exactly.
#include <glm/glm.hpp>
#include <string>

#include "platform/core/Color.h"
#include "platform/render/Drawable.h"
#include "platform/render/TextureCache.h"

namespace orb {

class SpriteRenderer : public Drawable {
 public:
  std::string sprite;  // "blob/body" -> data/sprites/blob/body.svg; empty draws nothing
  Color color = Color::White();  // multiplies the sprite's pixels
  // World size at scale 1. Zero: 1 unit tall, as wide as the picture's aspect.
  glm::vec2 size{0.0f, 0.0f};
  bool flipX = false;
  bool flipY = false;

  // The renderer's: the texture drawn last, for the sprite and size it was
  // made for, so an unchanged sprite finds it without its key.
  TextureCache::Handle drawnTexture;
  std::string drawnSprite;
  int drawnPixels = 0;
  // The renderer's: the picture's aspect, for the sprite named in aspectOf.
  std::string aspectOf;
  float aspect = 1.0f;

  SpriteRenderer() : Drawable(Kind::Sprite) {}
  explicit SpriteRenderer(std::string spriteName, Color tint = Color::White())
      : Drawable(Kind::Sprite), sprite(std::move(spriteName)), color(tint) {}
};

}  // namespace orb
