#include "app/StartupTasks.h"

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "adglue/StartupLoading.h"
#include "platform/core/Log.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextRasterizer.h"
#include "platform/render/TextureCache.h"
#include "platform/services/Audio.h"
#include "scenes/GameScene.h"
#include "sound/Sound.h"

namespace orb {
namespace {

// Synthesised and packed as the audio service holds them, off the main
// thread: packing the music alone takes a couple of hundred milliseconds.
struct RenderedSounds {
  Audio::Prepared music;
  std::vector<Audio::Prepared> effects;
  long long milliseconds = 0;
};

RenderedSounds RenderAll() {
  const auto begin = std::chrono::steady_clock::now();
  RenderedSounds r;
  r.music = Audio::Prepare(sound::RenderMusic());
  for (const sound::Sfx sfx : sound::kAllSfx) r.effects.push_back(Audio::Prepare(sound::RenderEffect(sfx)));
  r.milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  return r;
}

}  // namespace

void AddStartupTasks(Renderer* renderer, const GameSceneData& data) {
  if (!Audio::IsOpen()) {
    sound::LoadGameSounds();
  } else {
    // The synthesis and the packing are pure computation; only the hand-over
    // to the audio service happens on the main thread.
    auto future = std::make_shared<std::future<RenderedSounds>>(std::async(std::launch::async, RenderAll));
    StartupLoading::Add({"sounds", 3.0f, [future]() -> float {
                           if (!future->valid()) return 1.0f;
                           if (future->wait_for(std::chrono::seconds(0)) != std::future_status::ready) return 0.0f;
                           RenderedSounds r = future->get();
                           Audio::LoadPrepared(sound::kMusicName, std::move(r.music));
                           for (size_t i = 0; i < sound::kAllSfx.size(); ++i) {
                             Audio::LoadPrepared(sound::SfxName(sound::kAllSfx[i]), std::move(r.effects[i]));
                           }
                           Log::Info("Audio: music and {} effects synthesized in {} ms", sound::kSfxCount,
                                     r.milliseconds);
                           return 1.0f;
                         }});
  }
  if (!renderer) return;
  // The nameplates' fonts at the world-text sizes a match starts with: the
  // first frame of the first match would otherwise choose them all at once
  // (1-2 ms each, 20-30 of them).
  auto families = std::make_shared<std::vector<std::string>>();
  for (const SceneArt::Font& font : data.art.fonts) families->push_back(font.family);
  auto queued = std::make_shared<bool>(false);
  StartupLoading::Add({"fonts", 1.0f, [families, queued]() -> float {
                         TextRasterizer& text = TextRasterizer::Shared();
                         if (!*queued) {
                           *queued = true;
                           for (const std::string& family : *families) {
                             for (int pixels = BucketPixels(20.0f); pixels <= BucketPixels(kMaxWorldTextPixels);
                                  pixels = BucketPixels(static_cast<float>(pixels + 1))) {
                               TextStyle style;
                               style.family = family;
                               style.pixelSize = static_cast<float>(pixels);
                               style.bold = true;
                               text.QueueWarmUp(style);
                             }
                           }
                         }
                         // A few milliseconds a frame keeps the notice's display moving.
                         return text.WarmFonts(4.0) == 0 ? 1.0f : 0.5f;
                       }});
  auto sprites = std::make_shared<std::vector<std::string>>();
  const SceneArt& art = data.art;
  for (const std::string* s : {&art.body, &art.ghost, &art.thorn, &art.tooth, &art.crown, &art.megaFood,
                               &art.ghostBonus, &art.portal, &art.bombBlast, &art.floorTile, &art.border,
                               &art.borderCorner}) {
    if (!s->empty()) sprites->push_back(*s);
  }
  for (const std::string& f : art.food) sprites->push_back(f);
  for (const SceneArt::Skin& skin : art.skins) sprites->push_back(skin.sprite);
  auto next = std::make_shared<size_t>(0);
  StartupLoading::Add({"art", 1.0f, [renderer, sprites, next]() -> float {
                         // A few per frame keeps the notice's display moving.
                         for (int k = 0; k < 4 && *next < sprites->size(); ++k, ++*next) {
                           renderer->Textures().Sprite((*sprites)[*next], BucketPixels(128.0f));
                         }
                         return sprites->empty() ? 1.0f
                                                 : static_cast<float>(*next) / static_cast<float>(sprites->size());
                       }});
}

}  // namespace orb
