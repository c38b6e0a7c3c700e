// The effects: short one-shots, each a few synthesized layers. All attacks
// take at least 2 ms, squares and saws are filtered, and every effect is
// scaled to its own peak level well below full scale.
#include <algorithm>
#include <vector>

#include "platform/services/Synth.h"
#include "sound/Sound.h"

namespace orb::sound {
namespace {

using synth::Instrument;
using synth::Note;
using synth::StereoBuffer;
using synth::Wave;

constexpr double kMaxSeconds = 1.15;

struct Layer {
  Instrument instrument;
  std::vector<Note> notes;
};

struct Effect {
  std::vector<Layer> layers;
  float peak = 0.5f;  // level the finished effect is scaled to
};

Instrument Voice(Wave wave, synth::Envelope env, float gain) {
  Instrument in;
  in.wave = wave;
  in.env = env;
  in.gain = gain;
  return in;
}

Effect Define(Sfx sfx) {
  switch (sfx) {
    case Sfx::Eat: {
      // A quick rising bloop.
      Instrument in = Voice(Wave::Sine, {0.003f, 0.07f, 0.0f, 0.03f}, 1.0f);
      in.wave2 = Wave::Triangle;
      in.mix2 = 0.3f;
      in.slide = 7.0f;
      in.slideTime = 0.05f;
      return {{{in, {{0.0, 0.08f, 76.0f}}}}, 0.45f};
    }
    case Sfx::MegaFood: {
      // A bright major arpeggio with a bell on top.
      Instrument in = Voice(Wave::Triangle, {0.003f, 0.08f, 0.5f, 0.18f}, 1.0f);
      in.wave2 = Wave::Square;
      in.mix2 = 0.25f;
      in.lowpass = 3500.0f;
      Instrument bell = Voice(Wave::Sine, {0.003f, 0.3f, 0.0f, 0.1f}, 0.35f);
      return {{{in, {{0.00, 0.08f, 72.0f}, {0.06, 0.08f, 76.0f}, {0.12, 0.08f, 79.0f}, {0.18, 0.14f, 84.0f}}},
               {bell, {{0.18, 0.3f, 96.0f}}}},
              0.55f};
    }
    case Sfx::Kill: {
      // A gulp, then a two-note fanfare.
      Instrument gulp = Voice(Wave::Square, {0.002f, 0.06f, 0.0f, 0.03f}, 0.7f);
      gulp.lowpass = 1600.0f;
      gulp.slide = -9.0f;
      gulp.slideTime = 0.08f;
      Instrument crunch = Voice(Wave::Noise, {0.002f, 0.04f, 0.0f, 0.02f}, 0.35f);
      crunch.lowpass = 1500.0f;
      Instrument horn = Voice(Wave::Triangle, {0.004f, 0.1f, 0.6f, 0.15f}, 0.9f);
      horn.wave2 = Wave::Square;
      horn.mix2 = 0.2f;
      horn.lowpass = 3000.0f;
      horn.vibratoDepth = 0.15f;
      horn.vibratoDelay = 0.1f;
      return {{{gulp, {{0.0, 0.06f, 55.0f}}},
               {crunch, {{0.0, 0.05f, 60.0f}}},
               {horn, {{0.10, 0.08f, 79.0f}, {0.19, 0.22f, 84.0f}}}},
              0.6f};
    }
    case Sfx::Death: {
      // A long wobbling fall.
      Instrument in = Voice(Wave::Saw, {0.005f, 0.2f, 0.8f, 0.2f}, 1.0f);
      in.wave2 = Wave::Triangle;
      in.mix2 = 0.8f;
      in.lowpass = 1800.0f;
      in.lowpassEnd = 350.0f;
      in.slide = -19.0f;
      in.slideTime = 0.8f;
      in.vibratoDepth = 0.6f;
      in.vibratoRate = 7.0f;
      in.vibratoDelay = 0.0f;
      return {{{in, {{0.0, 0.75f, 67.0f}}}}, 0.55f};
    }
    case Sfx::Boost: {
      // A whoosh: noise through an opening filter, a rising tone beneath.
      Instrument air = Voice(Wave::Noise, {0.02f, 0.1f, 0.6f, 0.2f}, 0.8f);
      air.lowpass = 500.0f;
      air.lowpassEnd = 4000.0f;
      air.highpass = 300.0f;
      Instrument tone = Voice(Wave::Sine, {0.01f, 0.1f, 0.5f, 0.15f}, 0.35f);
      tone.slide = 12.0f;
      tone.slideTime = 0.3f;
      return {{{air, {{0.0, 0.2f, 60.0f}}}, {tone, {{0.0, 0.2f, 60.0f}}}}, 0.5f};
    }
    case Sfx::Bomb: {
      // A deep thump and a rumble that darkens.
      Instrument thump = Voice(Wave::Sine, {0.003f, 0.5f, 0.0f, 0.2f}, 1.0f);
      thump.slide = -12.0f;
      thump.slideTime = 0.3f;
      Instrument rumble = Voice(Wave::Noise, {0.003f, 0.6f, 0.0f, 0.2f}, 0.6f);
      rumble.lowpass = 2500.0f;
      rumble.lowpassEnd = 150.0f;
      return {{{thump, {{0.0, 0.5f, 40.0f}}}, {rumble, {{0.0, 0.6f, 60.0f}}}}, 0.65f};
    }
    case Sfx::GhostOn:
    case Sfx::GhostOff: {
      // An eerie wavering glide, up for ghost on, down for ghost off.
      const bool on = sfx == Sfx::GhostOn;
      Instrument in = Voice(Wave::Triangle, {0.03f, 0.2f, 0.7f, 0.2f}, 1.0f);
      in.wave2 = Wave::Sine;
      in.mix2 = 0.8f;
      in.detune2 = 0.15f;
      in.lowpass = 2500.0f;
      in.slide = on ? 12.0f : -12.0f;
      in.slideTime = on ? 0.45f : 0.4f;
      in.vibratoDepth = 0.5f;
      in.vibratoRate = 6.0f;
      in.vibratoDelay = 0.05f;
      return {{{in, {{0.0, on ? 0.45f : 0.38f, on ? 64.0f : 76.0f}}}}, 0.5f};
    }
    case Sfx::ShieldOff: {
      // Two falling bubbles and a faint fizz.
      Instrument bubble = Voice(Wave::Sine, {0.003f, 0.08f, 0.0f, 0.05f}, 1.0f);
      bubble.slide = -2.0f;
      bubble.slideTime = 0.08f;
      Instrument fizz = Voice(Wave::Noise, {0.01f, 0.15f, 0.0f, 0.05f}, 0.12f);
      fizz.highpass = 3000.0f;
      fizz.lowpass = 8000.0f;
      return {{{bubble, {{0.0, 0.07f, 88.0f}, {0.08, 0.12f, 83.0f}}}, {fizz, {{0.0, 0.15f, 60.0f}}}}, 0.45f};
    }
    case Sfx::Coin: {
      // The two-note chime.
      Instrument in = Voice(Wave::Square, {0.003f, 0.1f, 0.5f, 0.15f}, 0.6f);
      in.wave2 = Wave::Triangle;
      in.mix2 = 0.8f;
      in.lowpass = 3000.0f;
      return {{{in, {{0.0, 0.06f, 83.0f}, {0.07, 0.22f, 88.0f}}}}, 0.5f};
    }
    case Sfx::Click: {
      // A soft tick.
      Instrument in = Voice(Wave::Triangle, {0.002f, 0.025f, 0.0f, 0.01f}, 1.0f);
      in.slide = -5.0f;
      in.slideTime = 0.02f;
      in.lowpass = 4000.0f;
      return {{{in, {{0.0, 0.03f, 86.0f}}}}, 0.35f};
    }
    case Sfx::CountdownTick: {
      // A wood block: a short tone with an inharmonic overtone.
      Instrument in = Voice(Wave::Sine, {0.002f, 0.08f, 0.0f, 0.04f}, 1.0f);
      in.wave2 = Wave::Triangle;
      in.mix2 = 0.3f;
      in.detune2 = 19.0f;
      in.lowpass = 5000.0f;
      return {{{in, {{0.0, 0.1f, 81.0f}}}}, 0.5f};
    }
  }
  return {};
}

}  // namespace

std::vector<int16_t> RenderEffect(Sfx sfx) {
  const Effect effect = Define(sfx);
  double seconds = 0.0;
  for (const Layer& layer : effect.layers) {
    for (const Note& n : layer.notes) {
      seconds = std::max(seconds, n.start + n.length + layer.instrument.env.release);
    }
  }
  seconds = std::min(seconds + 0.01, kMaxSeconds);

  StereoBuffer buffer(StereoBuffer::FramesFor(seconds));
  uint32_t seed = 0x5FDu + static_cast<uint32_t>(sfx) * 100u;
  for (const Layer& layer : effect.layers) {
    synth::RenderNotes(buffer, layer.instrument, layer.notes, seed);
    seed += 10;
  }
  synth::FadeOut(buffer, 0.008f);
  synth::NormalizePeak(buffer, effect.peak);
  synth::SoftLimit(buffer, 0.8f, 0.95f);
  return synth::ToPcm16(buffer);
}

}  // namespace orb::sound
