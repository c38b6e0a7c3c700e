#pragma once
// GPU textures of sprites, text and pictures for one SDL renderer.
//
// Sprites are rasterised at the pixel height they are drawn at, rounded up to
// a step of 1.25^k (BucketPixels) so zooming makes a bounded number of sizes.
// A missing or broken SVG logs one line naming the file (once per file for the
// whole run) and gives the magenta/black placeholder. The least recently used
// textures go when the cache holds more than its byte budget. After the GPU
// loses its textures (render target or device reset) call Clear(): textures
// are re-created on next use.
//
// Text comes and goes (scores, timers, nameplates change all the time), so a
// text texture is inserted with Keep::WhileDrawn and dropped once no frame has
// drawn it for kIdleFrames. Sprites and pictures go after kKeptIdleFrames
// undrawn (a size the camera zoomed through once is not kept for good), and
// all of it within the byte budget.
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/render/Image.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace orb {

// The smallest 1.25^k step (from 8 pixels up, at most 2048) that holds pixels.
int BucketPixels(float pixels);

// Sprites are rasterised at most this tall (its step is 694 pixels) and
// scaled up beyond: a texture's memory grows with the square of its size, and
// a blob the camera zooms in on to fill the screen would otherwise take 5 MB a
// size step in the GPU driver.
constexpr float kMaxSpritePixels = 640.0f;

struct CachedTexture {
  SDL_Texture* texture = nullptr;  // owned by the cache
  int width = 0;
  int height = 0;
  bool placeholder = false;
  int baseline = 0;  // text: pixels from the top to the first baseline
};

class TextureCache {
  struct Entry;

 public:
  // A look-up its caller keeps: Find(handle) gives the same entry again
  // without building and hashing its key, until the cache drops any entry
  // (then the handle finds nothing and the caller looks up by key again).
  class Handle {
   private:
    friend class TextureCache;
    Entry* entry_ = nullptr;
    uint64_t generation_ = 0;
  };

  // How long an entry stays when nothing draws it.
  enum class Keep { WithinBudget, WhileDrawn };
  // Frames an entry may go undrawn: two seconds at 60 Hz, sprites and
  // pictures as well as text (what the GPU driver holds follows what is
  // drawn, not everything a zoom passed through). Sprites kept for six
  // seconds made a windowed session hold 4-5 MB more textures on average
  // (18.3 against 13.9 MB) without making fewer of them.
  static constexpr uint64_t kIdleFrames = 120;
  static constexpr uint64_t kKeptIdleFrames = 120;
  // Letting go of this much at a new screen hands the freed memory back at
  // once (ReturnFreedMemory).
  static constexpr size_t kReturnFreedBytes = size_t{1} << 20;
  // See Release(). Blocks this large are mappings of their own in the
  // allocator, so the system has them back as soon as they are freed.
  static constexpr size_t kLargeBytes = size_t{128} << 10;

  // The GPU driver holds what the cache holds. The budget bounds what went
  // undrawn (the old sizes of a zoom, the last screen's pictures at a new
  // match) before its idle time is up; what the last two frames drew stays
  // even over it, so a busy frame is never made anew each frame.
  explicit TextureCache(SDL_Renderer* renderer, size_t maxBytes = size_t{16} << 20);
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The sprite ("blob/body") about pixelHeight tall; pixelHeight is bucketed
  // (and capped at kMaxSpritePixels). When the step above is held it serves
  // instead (scaled down by at most 1.25, which looks the same), and a step
  // made goes with the one below at the next idle check: blobs of every size
  // would otherwise hold two or three sizes of each picture.
  // Never null: failures give the placeholder.
  // remember, when given, is set to find the same texture again (or to
  // nothing for the placeholder).
  const CachedTexture& Sprite(const std::string& spriteName, int pixelHeight, Handle* remember = nullptr);
  // The texture Sprite() would serve without making one (the step or the one
  // above, marked as drawn), or nullptr when neither is held.
  const CachedTexture* HeldSprite(const std::string& spriteName, int pixelHeight);
  // Width over height of the sprite's picture (1 for a missing one).
  float SpriteAspect(const std::string& spriteName);
  bool SpriteFailed(const std::string& spriteName) const { return failed_.count(spriteName) > 0; }

  // A texture made from an image, kept under key (text, decoded pictures).
  // make is called only when the key is not cached.
  template <typename MakeImage>
  const CachedTexture& Get(const std::string& key, MakeImage&& make, Keep keep = Keep::WithinBudget,
                           Handle* remember = nullptr) {
    if (const CachedTexture* t = Find(key, remember)) return *t;
    const Busy busy(*this);
    DropOldScreen();
    return Insert(key, make(), keep, remember);
  }
  const CachedTexture* Find(const std::string& key, Handle* remember = nullptr);
  // The entry a handle remembers, marked as drawn in this frame; nullptr once gone.
  const CachedTexture* Find(const Handle& handle);
  const CachedTexture& Insert(const std::string& key, const Image& image, Keep keep = Keep::WithinBudget,
                              Handle* remember = nullptr);
  void Remove(const std::string& key);
  // The caller no longer draws key (its text changed, or its size): unless
  // something draws it again first, it goes at the next idle check instead of
  // after the full idle time. A score that changes every second would
  // otherwise keep two seconds of its old values in the GPU driver.
  // A large texture (kLargeBytes and more: a blob close up, a big title) goes
  // at the next frame instead, and so does a large step below a new one
  // (see Sprite()): a zoom makes a size step every few frames, and in a
  // match's first second, zooming in on the player's blob, the cache made up
  // to 21 MB of textures, each step held until the next check.
  void Release(const std::string& key);
  // The same for a sprite size no longer drawn by the caller.
  void ReleaseSprite(const std::string& spriteName, int pixelHeight);

  // Marks a new frame: textures used in this frame are never evicted in it.
  // Now and then drops the WhileDrawn entries that went undrawn too long.
  void BeginFrame();
  // The frame begun last shows a new screen (Engine::MarkNewScreen). What the
  // screen before drew would otherwise stay, within the budget, while the new
  // one is made (a match's first frame makes 50-60 textures, 9-10 MB, with the
  // menu's still held). So before each texture this frame makes, what it has
  // not drawn yet goes, unless KeepForScreen named it; at the next frame,
  // whatever this frame did not draw goes too.
  void NewScreen();
  // Keeps what a drawable of the new screen drew before (it will most likely
  // draw it again in this frame) through NewScreen's first drops.
  void KeepForScreen(const std::string& key);
  void KeepSpriteForScreen(const std::string& spriteName, int pixelHeight);
  // Drops every texture (the GPU lost them, or the renderer changes).
  void Clear();
  size_t Bytes() const { return bytes_; }
  size_t Count() const { return entries_.size(); }

  // Textures made and freed since the cache began, and the time that took:
  // rasterising the pictures (ours) and handing them to or taking them back
  // from the GPU driver (the driver's), apart from the drawing proper.
  struct Work {
    uint64_t made = 0;
    uint64_t dropped = 0;
    uint64_t droppedBytes = 0;
    std::chrono::steady_clock::duration time{};
  };
  const Work& work() const { return work_; }

 private:
  struct Entry {
    std::list<Entry>::iterator self;  // its place in lru_
    std::string key;
    CachedTexture texture;
    size_t bytes = 0;
    uint64_t lastFrame = 0;
    Keep keep = Keep::WithinBudget;
    bool released = false;  // see Release(); cleared when drawn again
    uint64_t keptFrame = 0;  // see KeepForScreen()
  };
  // Times the outermost call that makes or frees textures into work_.
  class Busy {
   public:
    explicit Busy(TextureCache& cache) : cache_(cache), outer_(cache.busyDepth_++ == 0) {
      if (outer_) start_ = std::chrono::steady_clock::now();
    }
    ~Busy() {
      --cache_.busyDepth_;
      if (outer_) cache_.work_.time += std::chrono::steady_clock::now() - start_;
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    TextureCache& cache_;
    bool outer_;
    std::chrono::steady_clock::time_point start_;
  };
  // Marks an entry as drawn in this frame.
  const CachedTexture& Touch(Entry& entry);
  void Remember(Entry& entry, Handle* remember) const {
    if (remember != nullptr) {
      remember->entry_ = &entry;
      remember->generation_ = generation_;
    }
  }
  CachedTexture MakeTexture(const Image& image);
  const CachedTexture& Placeholder();
  void Evict();
  void DropIdle();
  // The large ones among the released and superseded entries (see Release()).
  void DropLargeReleased();
  // Drops what the new screen's first frame has neither drawn nor kept; at
  // the frame after, with all = true, what it did not draw.
  void DropOldScreen(bool all = false);

  SDL_Renderer* renderer_;
  size_t maxBytes_;
  size_t bytes_ = 0;
  uint64_t frame_ = 1;
  // The frame the current screen began in, and what it let go of and made.
  uint64_t screenFrame_ = 0;
  struct ScreenFigures {
    size_t dropped = 0, droppedBytes = 0, madeBytes = 0;
    uint64_t madeAtStart = 0;
    std::chrono::steady_clock::duration timeAtStart{}, firstFrameTime{};
    size_t firstFrameMade = 0;
  } screen_;
  size_t made_ = 0;  // textures made since the last figures in the log
  Work work_;
  // Drawn anew from one count shared by every cache at each drop, so a handle
  // is stale both after a drop and in another cache (a drawable may outlive
  // the renderer that drew it, and a second one may draw it).
  uint64_t generation_ = NextGeneration();
  static uint64_t NextGeneration();
  int busyDepth_ = 0;
  std::list<Entry> lru_;  // most recent first
  std::unordered_map<std::string, std::list<Entry>::iterator> entries_;
  std::unordered_map<std::string, float> aspects_;
  std::unordered_set<std::string> failed_;
  std::vector<std::string> released_;  // keys passed to Release() since the last idle check
  // Sprite sizes made since the last idle check whose step below is served
  // by them from now on: (the smaller key, the larger key).
  std::vector<std::pair<std::string, std::string>> superseded_;
  CachedTexture placeholder_;
};

}  // namespace orb
