#include "platform/render/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Drawable.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/render/Window.h"

namespace orb {
namespace {

SDL_Color ToSdl(const Color& c) {
  auto ch = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

Color Lerp(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Keeps the current picture size while the needed one stays within a band
// around it, so a slow zoom does not re-rasterise every few frames.

int ChoosePixels(int current, float needed) {
  if (current > 0 && needed <= current * 1.25f && needed >= current * 0.7f) return current;
  return BucketPixels(needed);
}

bool Offscreen(const std::array<glm::vec2, 4>& p, glm::vec2 size) {
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const glm::vec2& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return x1 < 0.0f || y1 < 0.0f || x0 > size.x || y0 > size.y;
}

// A textured quad; corners in order top-left, top-right, bottom-right, bottom-left.
void DrawQuadGeometry(SDL_Renderer* r, SDL_Texture* texture, const std::array<glm::vec2, 4>& p,
                      const std::array<glm::vec2, 4>& uv, SDL_Color color) {
  const SDL_Vertex v[4] = {{{p[0].x, p[0].y}, color, {uv[0].x, uv[0].y}},
                           {{p[1].x, p[1].y}, color, {uv[1].x, uv[1].y}},
                           {{p[2].x, p[2].y}, color, {uv[2].x, uv[2].y}},
                           {{p[3].x, p[3].y}, color, {uv[3].x, uv[3].y}}};
  static const int kIndices[6] = {0, 1, 2, 2, 3, 0};
  SDL_RenderGeometry(r, texture, v, 4, kIndices, 6);
}

float Cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

}  // namespace

// SDL's software renderer works out each pixel's texel in 32-bit integers,
// from the triangle's whole area (in half pixels) times the texture's size:
// past about 2^31 the sum wraps and it reads outside the texture. A large
// quad with a large texture is cut into cells small enough for it, and only
// the part the picture can show is drawn. The quads drawn here are
// parallelograms (affine images of rectangles), so the cells map the texture
// exactly as the whole quad would. SDL would take cells that lie exactly
// along the axes for rectangles and copy them another way, which leaves
// one-pixel gaps between them and the rest (and a mirrored rectangle may go
// the overflowing way after all): the grid is sheared by a 256th of a pixel
// per cell so that every cell is drawn as triangles.
void Renderer::DrawQuad(SDL_Texture* texture, const std::array<glm::vec2, 4>& p, SDL_Color color, bool flipX,
                        bool flipY) {
  const float u0 = flipX ? 1.0f : 0.0f, u1 = 1.0f - u0;
  const float v0 = flipY ? 1.0f : 0.0f, v1 = 1.0f - v0;
  const std::array<glm::vec2, 4> uv = {glm::vec2(u0, v0), glm::vec2(u1, v0), glm::vec2(u1, v1), glm::vec2(u0, v1)};
  int tw = 0, th = 0;
  if (!softwareTriangles_ || texture == nullptr || SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0) {
    DrawQuadGeometry(renderer_, texture, p, uv, color);
    return;
  }
  const glm::vec2 e1 = p[1] - p[0], e2 = p[3] - p[0];
  const float det = Cross(e1, e2);
  if (!(std::abs(det) > 1e-6f)) return;  // no area, nothing to draw
  // The part of the quad's parameter square (s along p0->p1, t along p0->p3)
  // that covers the picture.
  const glm::vec2 size(OutputSize());
  float s0 = 1.0f, s1 = 0.0f, t0 = 1.0f, t1 = 0.0f;
  for (const glm::vec2 q : {glm::vec2(0.0f), glm::vec2(size.x, 0.0f), size, glm::vec2(0.0f, size.y)}) {
    const float s = Cross(q - p[0], e2) / det, t = Cross(e1, q - p[0]) / det;
    s0 = std::min(s0, s), s1 = std::max(s1, s), t0 = std::min(t0, t), t1 = std::max(t1, t);
  }
  s0 = std::max(s0, 0.0f), s1 = std::min(s1, 1.0f), t0 = std::max(t0, 0.0f), t1 = std::min(t1, 1.0f);
  if (!(s0 < s1 && t0 < t1)) return;  // off the picture
  // Bounding box of the drawn part, in pixels, times the texture's larger
  // side: kept under 2^31 / 12 in each cell with room to spare.
  constexpr double kMaxCellWork = 1.0e8;
  const glm::vec2 a = e1 * (s1 - s0), b = e2 * (t1 - t0);
  const double work = (std::abs(a.x) + std::abs(b.x) + 1.0) * (std::abs(a.y) + std::abs(b.y) + 1.0) * std::max(tw, th);
  if (work <= kMaxCellWork && s0 == 0.0f && s1 == 1.0f && t0 == 0.0f && t1 == 1.0f) {
    DrawQuadGeometry(renderer_, texture, p, uv, color);
    return;
  }
  const int n = std::max(1, static_cast<int>(std::ceil(std::sqrt(work / kMaxCellWork))));
  constexpr float kShear = 1.0f / 256.0f;
  auto at = [&](int i, int j) {
    const float s = i == n ? s1 : s0 + (s1 - s0) * i / n, t = j == n ? t1 : t0 + (t1 - t0) * j / n;
    return std::pair(p[0] + e1 * s + e2 * t + glm::vec2(kShear * j, kShear * i),
                     uv[0] + (uv[1] - uv[0]) * s + (uv[3] - uv[0]) * t);
  };
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const auto [pa, ta] = at(i, j);
      const auto [pb, tb] = at(i + 1, j);
      const auto [pc, tc] = at(i + 1, j + 1);
      const auto [pd, td] = at(i, j + 1);
      DrawQuadGeometry(renderer_, texture, {pa, pb, pc, pd}, {ta, tb, tc, td}, color);
    }
  }
}

namespace {

std::string TextKey(std::string_view text, const TextStyle& s, int pixels) {
  std::string key = "text\x1f";
  key.append(text);
  key += '\x1f' + s.family + '\x1f' + std::to_string(pixels) + '\x1f' + std::to_string(static_cast<int>(s.align)) +
         '\x1f' + s.language + (s.bold ? "\x1f" "b" : "\x1f") + std::to_string(s.wrapWidth) + '\x1f' +
         std::to_string(s.outline) + '\x1f' + std::to_string(s.outlineAlpha);
  return key;
}

}  // namespace

namespace {
bool IsSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  return renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 && info.name != nullptr &&
         std::strcmp(info.name, "software") == 0;
}
}  // namespace

struct Renderer::Frame {
  const Camera* camera;
  glm::vec2 size;
  float ppu;
  float alpha;
  double now;
  // Where the camera is drawn from, worked out once per frame: the camera's
  // own world-to-screen walks its node chain on every call.
  glm::vec2 center;

  glm::vec2 WorldToScreen(glm::vec2 world) const {
    return {size.x * 0.5f + (world.x - center.x) * ppu, size.y * 0.5f - (world.y - center.y) * ppu};
  }
  glm::vec2 ToScreen(const glm::mat4& m, float x, float y) const {
    return WorldToScreen(glm::vec2(m * glm::vec4(x, y, 0.0f, 1.0f)));
  }
};

Renderer::Renderer(Engine& engine, Window& window) : engine_(engine), window_(&window) {
  renderer_ = window.SdlRenderer();
  softwareTriangles_ = IsSoftware(renderer_);
  textures_ = std::make_unique<TextureCache>(renderer_);
  window.onTexturesLost = [this] { ResetTextures(); };
  engine_.AddSystem(*this);
}

Renderer::Renderer(Engine& engine, int width, int height) : engine_(engine) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32, SDL_PIXELFORMAT_RGBA32);
  if (surface_ != nullptr) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (renderer_ == nullptr) Log::Error("cannot create an offscreen picture of {}x{}: {}", width, height, SDL_GetError());
  if (renderer_ != nullptr) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  softwareTriangles_ = IsSoftware(renderer_);
  textures_ = std::make_unique<TextureCache>(renderer_);
  engine_.AddSystem(*this);
}

Renderer::~Renderer() {
  engine_.RemoveSystem(*this);
  textures_.reset();
  if (window_ != nullptr) {
    window_->onTexturesLost = nullptr;
  } else {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }
}

void Renderer::ResetTextures() {
  textures_->Clear();
  for (Drawable* d : Drawable::All()) d->rasterPixels = 0;
}

glm::ivec2 Renderer::OutputSize() const {
  if (renderer_ == nullptr) return {0, 0};
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return {w, h};
}

Camera* Renderer::ActiveCamera() const { return camera_ != nullptr ? camera_ : Camera::FirstOf(engine_); }

void Renderer::Render(float interpolation) {
  stats_ = {};
  if (renderer_ == nullptr) return;
  const TextureCache::Work texturesBefore = textures_->work();
  frameWorkStart_ = texturesBefore.time;
  textures_->BeginFrame();
  const bool newScreen = engine_.ScreenCount() != screens_;
  screens_ = engine_.ScreenCount();
  if (newScreen) textures_->NewScreen();
  SDL_RenderSetClipRect(renderer_, nullptr);
  Camera* camera = ActiveCamera();
  const glm::ivec2 out = OutputSize();
  const glm::vec2 size(out);
  const SDL_Color bg = camera ? ToSdl(camera->backgroundColor) : SDL_Color{0, 0, 0, 255};
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
  SDL_RenderClear(renderer_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

  if (camera != nullptr) {
    camera->viewportPixels = size;
    camera->renderAlpha = interpolation;
    const Frame frame{camera, size, camera->PixelsPerUnit(size), interpolation, engine_.GameTime(), camera->ViewCenter()};

    // Off-screen sprites (most of the food field and the floor) are dropped
    // before sorting, so only what is drawn is sorted. Drawable::All() is in
    // creation order, and so is the queue.
    queue_.clear();
    parents_.clear();
    lastParent_ = nullptr;
    for (Drawable* d : Drawable::All()) {
      if (&d->gameObject().engine() != &engine_ || d->gameObject().IsDestroyed() || !d->IsActiveAndEnabled()) continue;
      Queued q{d->sortingLayer, d->sortingOrder, d->creationIndex(), d, {}};
      if (d->kind() == Drawable::Kind::Sprite && !PlaceSprite(*d, frame, q.quad)) continue;
      queue_.push_back(q);
    }
    std::sort(queue_.begin(), queue_.end(), [](const Queued& a, const Queued& b) {
      if (a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
      if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
      return a.creation < b.creation;
    });
    // What the new screen's drawables drew before stays through the cache's
    // first drops: the world behind the menu is the match's too.
    if (newScreen) {
      for (const Queued& q : queue_) {
        if (q.drawable->kind() == Drawable::Kind::Sprite) {
          const auto& s = static_cast<const SpriteRenderer&>(*q.drawable);
          if (s.drawnPixels > 0) textures_->KeepSpriteForScreen(s.drawnSprite, s.drawnPixels);
        } else if (q.drawable->kind() == Drawable::Kind::Text) {
          const auto& t = static_cast<const TextRenderer&>(*q.drawable);
          if (!t.drawnKey.empty()) textures_->KeepForScreen(t.drawnKey);
        }
      }
    }
    for (const Queued& q : queue_) {
      switch (q.drawable->kind()) {
        case Drawable::Kind::Sprite: DrawSpriteComponent(*q.drawable, q.quad); break;
        case Drawable::Kind::Text: DrawTextComponent(*q.drawable, frame); break;
        case Drawable::Kind::Trail: DrawTrailComponent(*q.drawable, frame); break;
      }
    }
  }

  std::stable_sort(overlays_.begin(), overlays_.end(),
                   [](const OverlayEntry& a, const OverlayEntry& b) { return a.order < b.order; });
  const auto overlays = overlays_;  // an overlay may add or remove overlays
  for (const OverlayEntry& o : overlays) o.fn(*this);
  SDL_RenderSetClipRect(renderer_, nullptr);
  const TextureCache::Work& textures = textures_->work();
  stats_.texturesMade = static_cast<int>(textures.made - texturesBefore.made);
  stats_.texturesDropped = static_cast<int>(textures.dropped - texturesBefore.dropped);
  stats_.textureTime = textures.time - texturesBefore.time;
}

bool Renderer::OverResizeBudget() const {
  return resizeBudget_.count() > 0 && textures_->work().time - frameWorkStart_ >= resizeBudget_;
}

const Renderer::ParentFrame& Renderer::ParentOf(const GameObject& object, float alpha) {
  if (&object == lastParent_) return *lastParentFrame_;
  auto it = parents_.find(&object);
  if (it == parents_.end()) {
    const glm::mat4 m = RenderMatrixOf(object.transform, alpha);
    // The 3x3 part's Frobenius norm bounds its largest stretch.
    float sum = 0.0f;
    for (int c = 0; c < 3; ++c) sum += m[c][0] * m[c][0] + m[c][1] * m[c][1] + m[c][2] * m[c][2];
    it = parents_.emplace(&object, ParentFrame{m, std::sqrt(sum)}).first;  // elements stay put on rehash
  }
  lastParent_ = &object;
  lastParentFrame_ = &it->second;
  return it->second;
}

glm::mat4 Renderer::RenderMatrixOf(const Transform& t, float alpha) {
  // The same products as Transform::RenderMatrix, in the same order: the
  // matrices come out the same to the bit.
  const glm::mat4 local = t.LocalRenderMatrix(alpha);
  const GameObject* parent = t.Owner().Parent();
  return parent ? ParentOf(*parent, alpha).matrix * local : local;
}

float Renderer::AspectOf(SpriteRenderer& s) {
  // A sprite's aspect never changes in a run: each drawable keeps its own, a
  // short string compare instead of a hashed look-up.
  if (s.aspectOf != s.sprite) {
    s.aspect = textures_->SpriteAspect(s.sprite);
    s.aspectOf = s.sprite;
  }
  return s.aspect;
}

bool Renderer::PlaceSprite(Drawable& d, const Frame& f, std::array<glm::vec2, 4>& p) {
  auto& s = static_cast<SpriteRenderer&>(d);
  if (s.sprite.empty() || s.color.a <= 0.0f) return false;
  glm::vec2 size = s.size;
  if (size.x <= 0.0f || size.y <= 0.0f) size = {AspectOf(s), 1.0f};
  const float hx = size.x * 0.5f, hy = size.y * 0.5f;
  const Transform& t = s.transform();
  const GameObject* parent = t.Owner().Parent();
  const ParentFrame* pf = parent ? &ParentOf(*parent, f.alpha) : nullptr;
  // First a bounding circle from the object's position, its scale and the
  // parent's stretch, without its own matrix: most sprites are far off the
  // picture. Only a unit rotation keeps lengths, so others skip this test.
  const float q2 = glm::dot(t.localRotation(), t.localRotation());
  if (std::abs(q2 - 1.0f) < 1e-3f) {
    const glm::vec3 position =
        t.hasPreviousStepPosition ? glm::mix(t.previousStepPosition, t.localPosition(), f.alpha) : t.localPosition();
    const glm::vec2 center =
        f.WorldToScreen(pf ? glm::vec2(pf->matrix * glm::vec4(position, 1.0f)) : glm::vec2(position));
    const float scale = std::max(std::abs(t.localScale().x), std::abs(t.localScale().y));
    // With room for rounding: a sprite that might touch the picture goes on
    // to the exact test below.
    const float r = std::sqrt(hx * hx + hy * hy) * scale * (pf ? pf->stretch : 1.0f) * f.ppu * 1.01f + 2.0f;
    if (center.x + r < 0.0f || center.y + r < 0.0f || center.x - r > f.size.x || center.y - r > f.size.y) {
      ++stats_.culled;
      return false;
    }
  }
  const glm::mat4 local = t.LocalRenderMatrix(f.alpha);
  const glm::mat4 m = pf ? pf->matrix * local : local;
  p = {f.ToScreen(m, -hx, hy), f.ToScreen(m, hx, hy), f.ToScreen(m, hx, -hy), f.ToScreen(m, -hx, -hy)};
  if (Offscreen(p, f.size)) {
    ++stats_.culled;
    return false;
  }
  return true;
}

void Renderer::DrawSpriteComponent(Drawable& d, const std::array<glm::vec2, 4>& p) {
  auto& s = static_cast<SpriteRenderer&>(d);
  glm::vec2 size = s.size;
  if (size.x <= 0.0f || size.y <= 0.0f) size = {AspectOf(s), 1.0f};
  // Pixel height the picture needs: its tallest on-screen extent, from either edge.
  const float aspect = size.x / size.y;
  // Past kMaxSpritePixels the picture is scaled up instead (the cache would
  // cap it anyway; capped here, the size does not flicker between steps).
  const float needed = std::min(
      std::max(glm::distance(p[0], p[3]), glm::distance(p[0], p[1]) / std::max(aspect, 1e-3f)), kMaxSpritePixels);
  const int before = s.rasterPixels;
  s.rasterPixels = ChoosePixels(s.rasterPixels, needed);
  // The size this sprite left goes soon unless others of its kind still draw it.
  if (before != 0 && before != s.rasterPixels) textures_->ReleaseSprite(s.sprite, before);
  const CachedTexture* drawn =
      s.drawnPixels == s.rasterPixels && s.drawnSprite == s.sprite ? textures_->Find(s.drawnTexture) : nullptr;
  if (drawn == nullptr && before != 0 && before != s.rasterPixels && s.drawnSprite == s.sprite &&
      s.drawnPixels == before && OverResizeBudget()) {
    // The size it drew last, scaled, for a frame or two (found, it is no
    // longer released).
    drawn = textures_->HeldSprite(s.sprite, before);
    if (drawn != nullptr) s.rasterPixels = before;
  }
  if (drawn == nullptr) {
    drawn = &textures_->Sprite(s.sprite, s.rasterPixels, &s.drawnTexture);
    s.drawnSprite = s.sprite;
    s.drawnPixels = s.rasterPixels;
  }
  const CachedTexture& tex = *drawn;
  if (tex.texture == nullptr) return;
  const SDL_Color color = tex.placeholder ? SDL_Color{255, 255, 255, ToSdl(s.color).a} : ToSdl(s.color);
  DrawQuad(tex.texture, p, color, s.flipX, s.flipY);
  ++stats_.drawn;
}

void Renderer::DrawTextComponent(Drawable& d, const Frame& f) {
  auto& t = static_cast<TextRenderer&>(d);
  if (t.text.empty() || t.color.a <= 0.0f || t.fontSize <= 0.0f) return;
  const glm::mat4 m = RenderMatrixOf(t.transform(), f.alpha);
  const float em = t.fontSize * t.characterSize;  // local units
  // Pixels per local unit along the object's y axis.
  const float scaleY = glm::distance(f.ToScreen(m, 0, 0), f.ToScreen(m, 0, 1));
  const float neededEm = em * scaleY;
  if (neededEm < 1.0f) return;
  // World text is rasterised at most kMaxWorldTextPixels tall and scaled up
  // beyond: a nameplate the camera zooms in on would otherwise put glyphs of
  // every size up to 512 pixels into the text engine's glyph caches, which
  // keep every glyph of every size they have drawn until they hold thousands.
  t.rasterPixels = ChoosePixels(t.rasterPixels, std::min(neededEm, kMaxWorldTextPixels));
  // A text far off the picture is not rasterised: its quad lies within a box
  // around the anchor that no text of its length exceeds (a glyph is at most
  // 1.5 em wide per byte of UTF-8, a tab 8 of them, a line under 2 em tall),
  // with its outline and the picture's margin. Of the 40-60 nameplates a
  // match's first frame made, most were of blobs off the picture.
  {
    const float bytes = static_cast<float>(t.text.size() + 7 * std::count(t.text.begin(), t.text.end(), '\t'));
    const float lines = 1.0f + static_cast<float>(std::count(t.text.begin(), t.text.end(), '\n'));
    const float margin = 2.0f * std::max(t.outline, 0.0f) + 1.0f;
    const float width = em * (1.5f * bytes + margin), height = em * (2.0f * lines + margin);
    const float x0 = t.alignment == TextAlign::Left ? 0.0f : t.alignment == TextAlign::Right ? -width : -0.5f * width;
    const std::array<glm::vec2, 4> bound = {f.ToScreen(m, x0, height), f.ToScreen(m, x0 + width, height),
                                            f.ToScreen(m, x0 + width, -height), f.ToScreen(m, x0, -height)};
    if (Offscreen(bound, f.size)) {
      ++stats_.culled;
      return;
    }
  }
  TextRenderer::Drawn& drawn = t.drawn;
  const CachedTexture* tex = nullptr;
  if (drawn.pixels == t.rasterPixels && drawn.text == t.text && drawn.fontFamily == t.fontFamily &&
      drawn.language == t.language && drawn.alignment == t.alignment && drawn.bold == t.bold &&
      drawn.outline == t.outline) {
    tex = textures_->Find(drawn.texture);
  }
  if (tex == nullptr) {
    TextStyle style;
    style.family = t.fontFamily;
    style.pixelSize = static_cast<float>(t.rasterPixels);
    style.align = t.alignment;
    style.language = t.language;
    style.bold = t.bold;
    style.outline = t.outline * static_cast<float>(t.rasterPixels);
    // Drawn white and tinted with the colour: a colour change costs no new picture.
    const std::string key = TextKey(t.text, style, t.rasterPixels);
    // The same text at another size: over the frame's budget it draws the
    // size it drew last, scaled, and makes this one in a later frame.
    const bool resized = drawn.pixels > 0 && drawn.pixels != t.rasterPixels && drawn.text == t.text &&
                         drawn.fontFamily == t.fontFamily && drawn.language == t.language &&
                         drawn.alignment == t.alignment && drawn.bold == t.bold && drawn.outline == t.outline;
    if (resized && key != t.drawnKey && OverResizeBudget()) {
      tex = textures_->Find(t.drawnKey, &drawn.texture);
      if (tex != nullptr) t.rasterPixels = drawn.pixels;
    }
    if (tex == nullptr) {
      if (key != t.drawnKey) {
        if (!t.drawnKey.empty()) textures_->Release(t.drawnKey);
        t.drawnKey = key;
      }
      // The texture is the cache: the picture is not kept a second time.
      tex = &textures_->Get(
          key, [&] { return TextRasterizer::Shared().RenderUncached(t.text, style); }, TextureCache::Keep::WhileDrawn,
          &drawn.texture);
      drawn.text = t.text;
      drawn.fontFamily = t.fontFamily;
      drawn.language = t.language;
      drawn.pixels = t.rasterPixels;
      drawn.alignment = t.alignment;
      drawn.bold = t.bold;
      drawn.outline = t.outline;
    }
  }
  const int baseline = tex->baseline;
  if (tex->texture == nullptr) return;
  const float unitsPerPixel = em / static_cast<float>(t.rasterPixels);
  const float w = tex->width * unitsPerPixel, h = tex->height * unitsPerPixel;
  const float left = t.alignment == TextAlign::Left ? 0.0f : t.alignment == TextAlign::Right ? -w : -w * 0.5f;
  float top = 0.0f;
  switch (t.anchor) {
    case TextVerticalAnchor::Top: top = 0.0f; break;
    case TextVerticalAnchor::Middle: top = h * 0.5f; break;
    case TextVerticalAnchor::Baseline: top = baseline * unitsPerPixel; break;
    case TextVerticalAnchor::Bottom: top = h; break;
  }
  const std::array<glm::vec2, 4> p = {f.ToScreen(m, left, top), f.ToScreen(m, left + w, top),
                                      f.ToScreen(m, left + w, top - h), f.ToScreen(m, left, top - h)};
  if (Offscreen(p, f.size)) {
    ++stats_.culled;
    return;
  }
  DrawQuad(tex->texture, p, ToSdl(t.color));
  ++stats_.drawn;
}

void Renderer::DrawTrailComponent(Drawable& d, const Frame& f) {
  auto& trail = static_cast<TrailRenderer&>(d);
  struct Sample {
    glm::vec2 world;
    double birth;
  };
  std::vector<Sample> samples;
  const double lifetime = std::max(trail.time, 1e-3f);
  for (const TrailRenderer::Point& p : trail.Points()) {
    if (f.now - p.birth <= lifetime) samples.push_back({p.position, p.birth});
  }
  if (trail.emitting) {
    // The live end follows the drawn (interpolated) object.
    const glm::mat4 m = RenderMatrixOf(trail.transform(), f.alpha);
    const glm::vec2 head(m[3].x, m[3].y);
    if (samples.empty() || glm::distance(samples.back().world, head) > 1e-4f) samples.push_back({head, f.now});
  }
  if (samples.size() < 2) return;

  std::vector<glm::vec2> screen(samples.size());
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  float maxWidth = std::max(trail.startWidth, trail.endWidth) * f.ppu;
  for (size_t i = 0; i < samples.size(); ++i) {
    screen[i] = f.WorldToScreen(samples[i].world);
    x0 = std::min(x0, screen[i].x);
    y0 = std::min(y0, screen[i].y);
    x1 = std::max(x1, screen[i].x);
    y1 = std::max(y1, screen[i].y);
  }
  if (x1 + maxWidth < 0 || y1 + maxWidth < 0 || x0 - maxWidth > f.size.x || y0 - maxWidth > f.size.y) {
    ++stats_.culled;
    return;
  }
  // A triangle strip: two vertices per sample, across the path's direction.
  std::vector<SDL_Vertex> vertices;
  vertices.reserve(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    const glm::vec2 a = screen[i == 0 ? 0 : i - 1];
    const glm::vec2 b = screen[i + 1 < samples.size() ? i + 1 : i];
    glm::vec2 dir = b - a;
    const float len = glm::length(dir);
    dir = len > 1e-5f ? dir / len : glm::vec2(1.0f, 0.0f);
    const glm::vec2 normal(-dir.y, dir.x);
    const float t = static_cast<float>(std::clamp((f.now - samples[i].birth) / lifetime, 0.0, 1.0));
    const float half = (trail.startWidth + (trail.endWidth - trail.startWidth) * t) * f.ppu * 0.5f;
    const SDL_Color color = ToSdl(Lerp(trail.startColor, trail.endColor, t));
    const glm::vec2 l = screen[i] + normal * half, r = screen[i] - normal * half;
    vertices.push_back({{l.x, l.y}, color, {0.0f, 0.0f}});
    vertices.push_back({{r.x, r.y}, color, {0.0f, 0.0f}});
  }
  std::vector<int> indices;
  indices.reserve((samples.size() - 1) * 6);
  for (int i = 0; i + 1 < static_cast<int>(samples.size()); ++i) {
    const int a = 2 * i;
    indices.insert(indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
  }
  SDL_RenderGeometry(renderer_, nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                     static_cast<int>(indices.size()));
  ++stats_.drawn;
}

void Renderer::Present() {
  if (window_ != nullptr && renderer_ != nullptr) SDL_RenderPresent(renderer_);
}

Image Renderer::ReadPixels() const {
  const glm::ivec2 size = OutputSize();
  if (size.x <= 0 || size.y <= 0) return Image();
  Image image(size.x, size.y);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.pixels.data(), size.x * 4) != 0) {
    Log::Warn("cannot read the picture: {}", SDL_GetError());
    return Image();
  }
  for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return image;
}

bool Renderer::Screenshot(const std::filesystem::path& path) const {
  const Image image = ReadPixels();
  if (image.Empty()) return false;
  if (!SavePng(image, path.string())) return false;
  Log::Info("screenshot written to {}", path.string());
  return true;
}

int Renderer::AddOverlay(Overlay overlay, int order) {
  overlays_.push_back({nextOverlay_, order, std::move(overlay)});
  return nextOverlay_++;
}

void Renderer::RemoveOverlay(int id) {
  std::erase_if(overlays_, [id](const OverlayEntry& o) { return o.id == id; });
}

void Renderer::FillRect(glm::vec4 rect, Color color) {
  if (renderer_ == nullptr) return;
  const SDL_Color c = ToSdl(color);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  const SDL_FRect r{rect.x, rect.y, rect.z, rect.w};
  SDL_RenderFillRectF(renderer_, &r);
}

namespace {
std::array<glm::vec2, 4> RectCorners(glm::vec4 rect, float angleDegrees) {
  const glm::vec2 c(rect.x + rect.z * 0.5f, rect.y + rect.w * 0.5f);
  const glm::vec2 h(rect.z * 0.5f, rect.w * 0.5f);
  std::array<glm::vec2, 4> p = {c + glm::vec2(-h.x, -h.y), c + glm::vec2(h.x, -h.y), c + glm::vec2(h.x, h.y),
                                c + glm::vec2(-h.x, h.y)};
  if (angleDegrees != 0.0f) {
    // Counter-clockwise on screen, where y points down.
    const float a = glm::radians(angleDegrees), cs = std::cos(a), sn = std::sin(a);
    for (glm::vec2& q : p) {
      const glm::vec2 d = q - c;
      q = c + glm::vec2(d.x * cs + d.y * sn, -d.x * sn + d.y * cs);
    }
  }
  return p;
}
}  // namespace

void Renderer::DrawSprite(const std::string& sprite, glm::vec4 rect, Color tint, float angleDegrees) {
  if (renderer_ == nullptr || sprite.empty()) return;
  const CachedTexture& tex = textures_->Sprite(sprite, static_cast<int>(std::ceil(std::abs(rect.w))));
  if (tex.texture == nullptr) return;
  DrawQuad(tex.texture, RectCorners(rect, angleDegrees), tex.placeholder ? SDL_Color{255, 255, 255, 255} : ToSdl(tint));
}

void Renderer::DrawImage(const std::string& key, const Image& image, glm::vec4 rect, Color tint) {
  if (renderer_ == nullptr) return;
  const CachedTexture& tex = textures_->Get("image\x1f" + key, [&] { return image; });
  if (tex.texture == nullptr) return;
  DrawQuad(tex.texture, RectCorners(rect, 0.0f), ToSdl(tint));
}

glm::vec2 Renderer::DrawText(std::string_view text, const TextStyle& style, glm::vec2 position,
                             TextVerticalAnchor vAnchor) {
  if (renderer_ == nullptr || text.empty()) return {0.0f, 0.0f};
  TextStyle white = style;
  white.color = Color::White();
  const std::string key = TextKey(text, white, static_cast<int>(std::lround(style.pixelSize * 100)));
  const CachedTexture& tex = textures_->Get(
      key, [&] { return TextRasterizer::Shared().RenderUncached(text, white); }, TextureCache::Keep::WhileDrawn);
  if (tex.texture == nullptr) return {0.0f, 0.0f};
  const glm::vec2 size(tex.width, tex.height);
  glm::vec2 topLeft = position;
  if (style.align == TextAlign::Center) topLeft.x -= size.x * 0.5f;
  if (style.align == TextAlign::Right) topLeft.x -= size.x;
  if (vAnchor == TextVerticalAnchor::Middle) topLeft.y -= size.y * 0.5f;
  if (vAnchor == TextVerticalAnchor::Baseline) topLeft.y -= static_cast<float>(tex.baseline);
  if (vAnchor == TextVerticalAnchor::Bottom) topLeft.y -= size.y;
  if (tex.texture != nullptr) DrawQuad(tex.texture, RectCorners({topLeft, size}, 0.0f), ToSdl(style.color));
  return size;
}

void Renderer::SetClip(std::optional<glm::vec4> rect) {
  if (renderer_ == nullptr) return;
  if (!rect) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  const SDL_Rect r{static_cast<int>(std::floor(rect->x)), static_cast<int>(std::floor(rect->y)),
                   static_cast<int>(std::ceil(rect->z)), static_cast<int>(std::ceil(rect->w))};
  SDL_RenderSetClipRect(renderer_, &r);
}

}  // namespace orb
