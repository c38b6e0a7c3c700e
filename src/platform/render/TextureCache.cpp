#include "platform/render/TextureCache.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Memory.h"
#include "platform/render/SvgRasterizer.h"

namespace orb {
namespace {

// Files already reported as missing or broken, for the whole run: a cache
// that is cleared and refilled must not report them again.
std::unordered_set<std::string>& ReportedFiles() {
  static std::unordered_set<std::string> files;
  return files;
}

void ReportOnce(const std::string& file, const std::string& why) {
  if (ReportedFiles().insert(file).second) Log::Warn("sprite {} cannot be drawn: {}", file, why);
}

}  // namespace

int BucketPixels(float pixels) {
  constexpr int kMin = 8;
  constexpr int kMax = 2048;
  if (!(pixels > kMin)) return kMin;
  if (pixels >= kMax) return kMax;
  // A step is the whole number at or above kMin * 1.25^k, so a step is its
  // own step: the renderer buckets a sprite's size and the cache buckets it
  // again, which made every sprite from 13 pixels up one step (1.56 times the
  // memory) larger than it was drawn.
  const auto step = [](double k) { return std::ceil(kMin * std::pow(1.25, k) - 1e-6); };
  double k = std::ceil(std::log(pixels / kMin) / std::log(1.25) - 1e-9);
  if (k > 0 && step(k - 1) >= pixels) k -= 1;
  return std::clamp(static_cast<int>(step(k)), kMin, kMax);
}

uint64_t TextureCache::NextGeneration() {
  static std::atomic<uint64_t> next{1};
  return next++;
}

TextureCache::TextureCache(SDL_Renderer* renderer, size_t maxBytes) : renderer_(renderer), maxBytes_(maxBytes) {}

TextureCache::~TextureCache() { Clear(); }

void TextureCache::Clear() {
  const Busy busy(*this);
  for (Entry& e : lru_) {
    if (e.texture.texture) SDL_DestroyTexture(e.texture.texture);
  }
  work_.dropped += lru_.size();
  work_.droppedBytes += bytes_;
  generation_ = NextGeneration();
  lru_.clear();
  entries_.clear();
  released_.clear();
  superseded_.clear();
  bytes_ = 0;
  if (placeholder_.texture) SDL_DestroyTexture(placeholder_.texture);
  placeholder_ = {};
}

CachedTexture TextureCache::MakeTexture(const Image& image) {
  CachedTexture out;
  if (image.Empty() || renderer_ == nullptr) return out;
  const Busy busy(*this);
  ++work_.made;
  SDL_Texture* texture =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
  if (texture == nullptr) {
    Log::Warn("cannot create a {}x{} texture: {}", image.width, image.height, SDL_GetError());
    return out;
  }
  SDL_UpdateTexture(texture, nullptr, image.pixels.data(), image.width * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  out.texture = texture;
  out.width = image.width;
  out.height = image.height;
  out.baseline = image.baseline;
  return out;
}

const CachedTexture& TextureCache::Placeholder() {
  if (placeholder_.texture == nullptr) {
    placeholder_ = MakeTexture(PlaceholderImage(64, 64));
    if (placeholder_.texture) SDL_SetTextureScaleMode(placeholder_.texture, SDL_ScaleModeNearest);
    placeholder_.placeholder = true;
  }
  return placeholder_;
}

const CachedTexture& TextureCache::Touch(Entry& entry) {
  lru_.splice(lru_.begin(), lru_, entry.self);
  entry.lastFrame = frame_;
  entry.released = false;
  return entry.texture;
}

const CachedTexture* TextureCache::Find(const std::string& key, Handle* remember) {
  if (remember != nullptr) *remember = {};
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  Remember(*it->second, remember);
  return &Touch(*it->second);
}

const CachedTexture* TextureCache::Find(const Handle& handle) {
  if (handle.entry_ == nullptr || handle.generation_ != generation_) return nullptr;
  return &Touch(*handle.entry_);
}

const CachedTexture& TextureCache::Insert(const std::string& key, const Image& image, Keep keep, Handle* remember) {
  Remove(key);
  DropOldScreen();
  Entry entry;
  entry.key = key;
  entry.keep = keep;
  entry.texture = MakeTexture(image);
  ++made_;
  entry.bytes = image.Bytes();
  if (screenFrame_ != 0 && frame_ < screenFrame_ + 60) screen_.madeBytes += entry.bytes;
  entry.lastFrame = frame_;
  lru_.push_front(std::move(entry));
  lru_.front().self = lru_.begin();
  entries_[key] = lru_.begin();
  bytes_ += lru_.front().bytes;
  Evict();  // never the entry just made, which this frame uses
  Remember(lru_.front(), remember);
  return lru_.front().texture;
}

void TextureCache::Remove(const std::string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  const Busy busy(*this);
  ++work_.dropped;
  work_.droppedBytes += it->second->bytes;
  generation_ = NextGeneration();
  if (it->second->texture.texture) SDL_DestroyTexture(it->second->texture.texture);
  bytes_ -= it->second->bytes;
  lru_.erase(it->second);
  entries_.erase(it);
}

void TextureCache::Release(const std::string& key) {
  auto it = entries_.find(key);
  // What another caller already drew in this frame stays.
  if (it == entries_.end() || it->second->lastFrame == frame_ || it->second->released) return;
  it->second->released = true;
  released_.push_back(key);
}

void TextureCache::BeginFrame() {
  ++frame_;
  if (screenFrame_ != 0 && frame_ == screenFrame_ + 1) {
    DropOldScreen(true);
    screen_.firstFrameMade = work_.made - screen_.madeAtStart;
    screen_.firstFrameTime = work_.time - screen_.timeAtStart;
  }
  if (screenFrame_ != 0 && frame_ == screenFrame_ + 60) {
    using Ms = std::chrono::duration<double, std::milli>;
    Log::Debug("textures: new screen: {} of the screen before let go of ({:.1f} MB); first frame made {} in {:.0f} ms, "
               "first second {} ({:.1f} MB) in {:.0f} ms",
               screen_.dropped, static_cast<double>(screen_.droppedBytes) / 1048576.0, screen_.firstFrameMade,
               Ms(screen_.firstFrameTime).count(), work_.made - screen_.madeAtStart,
               static_cast<double>(screen_.madeBytes) / 1048576.0, Ms(work_.time - screen_.timeAtStart).count());
  }
  if (frame_ % 30 == 0) {
    DropIdle();
  } else if (!released_.empty() || !superseded_.empty()) {
    DropLargeReleased();
  }
  if (frame_ % 600 == 0) {
    size_t textBytes = 0, drawnBytes = 0;
    for (const Entry& e : lru_) {
      if (e.keep == Keep::WhileDrawn) textBytes += e.bytes;
      if (e.lastFrame + 1 >= frame_) drawnBytes += e.bytes;
    }
    Log::Debug("textures: {} held, {:.1f} MB ({:.1f} MB text, {:.1f} MB drawn last frame); {} made in 10 s",
               entries_.size(), static_cast<double>(bytes_) / 1048576.0, static_cast<double>(textBytes) / 1048576.0,
               static_cast<double>(drawnBytes) / 1048576.0, made_);
    made_ = 0;
  }
}

void TextureCache::NewScreen() {
  screenFrame_ = frame_;
  screen_ = {};
  screen_.madeAtStart = work_.made;
  screen_.timeAtStart = work_.time;
}

void TextureCache::KeepForScreen(const std::string& key) {
  if (auto it = entries_.find(key); it != entries_.end()) it->second->keptFrame = frame_;
}

void TextureCache::DropOldScreen(bool all) {
  if (screenFrame_ == 0 || frame_ != screenFrame_ + (all ? 1 : 0)) return;
  // The list runs from the most recently drawn to the least: what this screen
  // drew is at its front, what it has not (yet) at its end.
  const size_t before = screen_.droppedBytes;
  auto it = lru_.end();
  while (it != lru_.begin()) {
    --it;
    if (it->lastFrame >= screenFrame_) break;
    if (!all && it->keptFrame == screenFrame_) continue;
    ++screen_.dropped;
    screen_.droppedBytes += it->bytes;
    const std::string key = it->key;
    it = std::next(it);
    Remove(key);
  }
  // The GL driver frees what it held for them, much of it small blocks in
  // the heap that the new screen's pictures, of other sizes, would not fill:
  // given back now, before the new ones are made, they are not held twice.
  if (screen_.droppedBytes - before >= kReturnFreedBytes) ReturnFreedMemory();
}

void TextureCache::DropLargeReleased() {
  std::erase_if(released_, [this](const std::string& key) {
    auto it = entries_.find(key);
    if (it == entries_.end() || !it->second->released) return true;
    if (it->second->bytes < kLargeBytes) return false;
    Remove(key);
    return true;
  });
  std::erase_if(superseded_, [this](const std::pair<std::string, std::string>& pair) {
    auto it = entries_.find(pair.first);
    if (it == entries_.end()) return true;
    if (it->second->bytes < kLargeBytes || entries_.count(pair.second) == 0) return false;
    Remove(pair.first);
    return true;
  });
}

void TextureCache::DropIdle() {
  for (const std::string& key : released_) {
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second->released) Remove(key);
  }
  released_.clear();
  for (const auto& [smaller, larger] : superseded_) {
    if (entries_.count(larger) != 0) Remove(smaller);
  }
  superseded_.clear();
  // The list runs from the most recently drawn to the least: walk from its
  // end and stop at the first entry drawn within the idle time.
  auto it = lru_.end();
  while (it != lru_.begin()) {
    --it;
    if (it->lastFrame + kIdleFrames >= frame_) break;
    if (it->keep != Keep::WhileDrawn && it->lastFrame + kKeptIdleFrames >= frame_) continue;
    const std::string key = it->key;
    it = std::next(it);
    Remove(key);
  }
}

void TextureCache::Evict() {
  // Oldest first; never what this frame or the one before drew: the caller
  // may still draw it, and what every frame draws would otherwise be made
  // anew each frame once it alone is over the budget.
  while (bytes_ > maxBytes_ && !lru_.empty() && lru_.back().lastFrame + 1 < frame_) {
    Remove(lru_.back().key);
  }
}

float TextureCache::SpriteAspect(const std::string& spriteName) {
  if (auto it = aspects_.find(spriteName); it != aspects_.end()) return it->second;
  float aspect = 1.0f;
  if (!failed_.count(spriteName)) {
    const std::filesystem::path path = SpritePath(spriteName);
    Expected<float> a = SvgAspect(path);
    if (a && std::isfinite(*a) && *a > 0.0f) {
      aspect = *a;
    } else {
      failed_.insert(spriteName);
      ReportOnce(path.string(), a ? "the picture has no usable size" : a.error());
    }
  }
  aspects_[spriteName] = aspect;
  return aspect;
}

namespace {
std::string SpriteKey(const std::string& spriteName, int pixelHeight, int* bucket = nullptr) {
  const int h = BucketPixels(std::min(static_cast<float>(pixelHeight), kMaxSpritePixels));
  if (bucket) *bucket = h;
  return spriteName + "@" + std::to_string(h);
}
}  // namespace

void TextureCache::ReleaseSprite(const std::string& spriteName, int pixelHeight) {
  Release(SpriteKey(spriteName, pixelHeight));
}

void TextureCache::KeepSpriteForScreen(const std::string& spriteName, int pixelHeight) {
  int h = 0;
  KeepForScreen(SpriteKey(spriteName, pixelHeight, &h));
  // Sprite() may serve this size from the step above.
  if (h < BucketPixels(kMaxSpritePixels)) KeepForScreen(SpriteKey(spriteName, BucketPixels(static_cast<float>(h + 1))));
}

const CachedTexture* TextureCache::HeldSprite(const std::string& spriteName, int pixelHeight) {
  if (failed_.count(spriteName)) return nullptr;
  int h = 0;
  const std::string key = SpriteKey(spriteName, pixelHeight, &h);
  if (h < BucketPixels(kMaxSpritePixels)) {
    if (const CachedTexture* t = Find(SpriteKey(spriteName, BucketPixels(static_cast<float>(h + 1))))) return t;
  }
  return Find(key);
}

const CachedTexture& TextureCache::Sprite(const std::string& spriteName, int pixelHeight, Handle* remember) {
  if (remember != nullptr) *remember = {};
  const float aspect = SpriteAspect(spriteName);
  if (failed_.count(spriteName)) return Placeholder();
  int h = 0;
  const std::string key = SpriteKey(spriteName, pixelHeight, &h);
  if (h < BucketPixels(kMaxSpritePixels)) {
    const std::string above = SpriteKey(spriteName, BucketPixels(static_cast<float>(h + 1)));
    if (const CachedTexture* t = Find(above, remember)) return *t;
  }
  if (const CachedTexture* t = Find(key, remember)) return *t;
  const Busy busy(*this);
  const int w = std::clamp(static_cast<int>(std::lround(h * aspect)), 1, 4096);
  const std::filesystem::path path = SpritePath(spriteName);
  DropOldScreen();
  Expected<Image> image = RasterizeSvgFile(path, w, h);
  if (!image) {
    failed_.insert(spriteName);
    ReportOnce(path.string(), image.error());
    return Placeholder();
  }
  // The step below, when held, goes at the next idle check: what drew it
  // looks up anew then and finds this one.
  const int below = BucketPixels(static_cast<float>(h - 1) / 1.25f);
  if (below < h && BucketPixels(static_cast<float>(below + 1)) == h) {
    superseded_.emplace_back(SpriteKey(spriteName, below), key);
  }
  return Insert(key, *image, Keep::WithinBudget, remember);
}

}  // namespace orb
