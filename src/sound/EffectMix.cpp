// The caps of the effects in play. Frequent events (eating food) get tight
// caps; rare ones (a kill, the countdown) play every time.
#include <algorithm>
#include <cmath>

#include "platform/core/Stats.h"
#include "platform/core/Time.h"
#include "platform/services/Audio.h"
#include "sound/Sound.h"

namespace orb::sound {
namespace {

EffectLimiter& GameLimiter() {
  static EffectLimiter limiter;
  return limiter;
}

}  // namespace

EffectCap CapOf(Sfx sfx) {
  switch (sfx) {
    case Sfx::Eat: return {2, 0.12, 0.05};
    case Sfx::MegaFood: return {1, 0.3, 0.0};
    case Sfx::Kill: return {2, 0.5, 0.08};
    case Sfx::Death: return {1, 0.6, 0.0};
    case Sfx::Boost: return {3, 0.5, 0.08};
    case Sfx::Bomb: return {2, 0.6, 0.1};
    case Sfx::GhostOn: return {1, 0.5, 0.0};
    case Sfx::GhostOff: return {1, 0.5, 0.0};
    case Sfx::ShieldOff: return {1, 0.5, 0.0};
    case Sfx::Coin: return {1, 0.4, 0.0};
    case Sfx::Click: return {2, 0.2, 0.04};
    case Sfx::CountdownTick: return {1, 0.5, 0.0};
  }
  return {};
}

bool EffectLimiter::Allow(Sfx sfx, double now) {
  const EffectCap cap = CapOf(sfx);
  Voices& v = voices_[static_cast<size_t>(sfx)];
  const int limit = std::min(std::max(cap.maxVoices, 1), kMaxVoices);
  int recent = 0;
  double latest = -1e300;
  for (int i = 0; i < v.count; ++i) {
    const double start = v.starts[static_cast<size_t>(i)];
    if (start > now) continue;  // from an earlier clock (a new scene): stale
    if (now - start < cap.window) ++recent;
    latest = std::max(latest, start);
  }
  if (recent >= limit) return false;
  if (now - latest < cap.minGap) return false;
  v.starts[static_cast<size_t>(v.next)] = now;
  v.next = (v.next + 1) % kMaxVoices;
  v.count = std::min(v.count + 1, kMaxVoices);
  return true;
}

void EffectLimiter::Reset() { voices_ = {}; }

bool PlayGameEffect(Sfx sfx) {
  if (!GameLimiter().Allow(sfx, static_cast<double>(Time::time()))) return false;
  // Scenes built without the game's sounds (tests) stay quiet.
  if (Audio::HasSound(SfxName(sfx))) PlayEffect(sfx);
  RunStats::Add("effectsPlayed");
  return true;
}

void ResetGameEffects() { GameLimiter().Reset(); }

}  // namespace orb::sound
