/*
 * Renders notes into stereo float buffers, shapes the mix and turns it into 16-bit samples or a
 * WAV file. RenderNote and RenderNotes get a mono voice from RenderVoice, and AddVoice pans it and
 * adds it to the buffer without clamping, so sums may pass 1. The echo, level and fade functions
 * then work on the buffer in place. ToPcm16 clips what still lies beyond that range, so level
 * control belongs before it. Noise is seeded per voice, and the only state kept between calls is
 * the constant sine table, so equal input gives equal sound.
 */
#include "platform/services/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <tuple>
#include <numbers>

#include "platform/core/Log.h"

namespace orb::synth {
namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kInvRate = 1.0f / static_cast<float>(kSampleRate);

// One period of a sine, sampled for linear interpolation (one extra point so
// index + 1 never wraps).
constexpr int kSineSize = 2048;
const std::array<float, kSineSize + 1>& SineTable() {
  static const auto table = [] {
    std::array<float, kSineSize + 1> t{};
    for (int i = 0; i <= kSineSize; ++i) {
      t[static_cast<size_t>(i)] =
          static_cast<float>(std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / kSineSize));
    }
    return t;
  }();
  return table;
}

// phase in [0, 1).
inline float SineAt(const std::array<float, kSineSize + 1>& table, float phase) {
  const float x = phase * static_cast<float>(kSineSize);
  // The cap keeps index + 1 inside the table even if the product rounds up to kSineSize.
  const int i = std::min(static_cast<int>(x), kSineSize - 1);
  const float f = x - static_cast<float>(i);
  const float a = table[static_cast<size_t>(i)];
  return a + (table[static_cast<size_t>(i) + 1] - a) * f;
}

// Polynomial band-limited step correction for a discontinuity at phase 0.
inline float PolyBlep(float t, float dt) {
  // t is the phase and dt the phase step per sample; only the sample on either side of the jump is
  // changed. The correction nears +1 just before the jump and is -1 at it, so added to a rise from
  // -1 to 1 it makes both sides meet at 0.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

inline float Wrap01(float p) { return p - std::floor(p); }

// xorshift32: the per-note noise source.
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state((seed * 2654435761u) ^ 0x9E3779B9u) {
    // Xorshift never leaves the zero state, so a seed that lands there would give a constant
    // instead of noise.
    if (state == 0) state = 0x6D2B79F5u;
  }
  float Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The top 24 bits fit a float exactly; scaled, they cover -1 up to just below 1.
    return static_cast<float>(state >> 8) * (1.0f / 8388608.0f) - 1.0f;
  }
};

inline float Oscillator(Wave wave, float phase, float dt, float pulseWidth, Noise& noise,
                        const std::array<float, kSineSize + 1>& sine) {
  switch (wave) {
    case Wave::Sine: return SineAt(sine, phase);
    case Wave::Triangle: {
      // Starts at zero and rises, so a note-on has no step.
      float p = phase + 0.25f;
      if (p >= 1.0f) p -= 1.0f;
      return 1.0f - 4.0f * std::fabs(p - 0.5f);
    }
    case Wave::Square: {
      float v = phase < pulseWidth ? 1.0f : -1.0f;
      v += PolyBlep(phase, dt);
      // The falling edge sits at pulseWidth, so the phase is shifted to put that edge at 0, and
      // the correction is subtracted because the jump goes down.
      v -= PolyBlep(Wrap01(phase + 1.0f - pulseWidth), dt);
      // Removes the constant offset of an uneven pulse: at width 0.25 the mean is -0.5, so the
      // levels become 1.5 and -0.5.
      return v - (2.0f * pulseWidth - 1.0f);
    }
    case Wave::Saw: return 2.0f * phase - 1.0f - PolyBlep(phase, dt);
    case Wave::Noise: return noise.Next();
  }
  return 0.0f;
}

inline float OnePoleCoefficient(float hz) {
  // A coefficient of 1 makes the filter follow its input at once, which is no filtering.
  if (hz <= 0.0f) return 1.0f;
  const float c = 1.0f - std::exp(-kTwoPi * hz * kInvRate);
  return std::clamp(c, 0.0f, 1.0f);
}

}  // namespace

float Envelope::Level(float t, float gate) const {
  if (t < 0.0f) return 0.0f;
  auto held = [this](float x) {
    // A zero attack or decay never enters its branch, so neither division can be by zero.
    if (x < attack) return x / attack;
    const float d = x - attack;
    if (d < decay) {
      const float u = 1.0f - d / decay;
      return sustain + (1.0f - sustain) * u * u;
    }
    return sustain;
  };
  if (t < gate) return held(t);
  if (release <= 0.0f || t >= gate + release) return 0.0f;
  const float r = 1.0f - (t - gate) / release;
  if (r <= 0.0f) return 0.0f;
  // Release starts from the level reached at the gate, so a note let go during its attack does not
  // jump. With attack 0.1, gate 0.05 and release 0.2, the level at t = 0.15 is 0.5 * 0.5 * 0.5 =
  // 0.125.
  return held(gate) * r * r;
}

// Pitch counts semitones as MIDI notes do: 69 is 440 Hz and 81 is 880 Hz.
float PitchToHz(float pitch) { return 440.0f * std::exp2((pitch - 69.0f) / 12.0f); }

size_t StereoBuffer::FramesFor(double seconds) {
  return seconds <= 0.0 ? 0 : static_cast<size_t>(std::llround(seconds * kSampleRate));
}

namespace {

// One note as a mono signal at unit velocity, from note-on to the end of
// its release. The note's start and velocity are not used.
std::vector<float> RenderVoice(const Instrument& in, const Note& note, uint32_t seed) {
  const auto& sine = SineTable();
  const float release = std::max(in.env.release, 0.0f);
  const float total = std::max(note.length, 0.0f) + release;
  std::vector<float> voice(StereoBuffer::FramesFor(total), 0.0f);
  const size_t count = voice.size();

  // A note with its own slide time replaces both the slide and the time of the instrument.
  const float slide = note.slideTime > 0.0f ? note.slide : in.slide;
  const float slideTime = note.slideTime > 0.0f ? note.slideTime : in.slideTime;
  const bool bending = (slide != 0.0f && slideTime > 0.0f) || in.vibratoDepth != 0.0f;
  const bool second = in.mix2 != 0.0f;
  const float pw = std::clamp(in.pulseWidth, 0.05f, 0.95f);

  // A cutoff of zero or below, or close to half the sample rate, bypasses the low-pass, and the
  // sweep with it.
  const bool lowpass = in.lowpass > 0.0f && in.lowpass < 0.45f * kSampleRate;
  const bool sweep = lowpass && in.lowpassEnd > 0.0f && in.lowpassEnd != in.lowpass;
  const float sweepRatio = sweep ? in.lowpassEnd / in.lowpass : 1.0f;
  float lpA = lowpass ? OnePoleCoefficient(in.lowpass) : 1.0f;
  const float hpA = in.highpass > 0.0f ? OnePoleCoefficient(in.highpass) : 0.0f;

  auto phaseStep = [&](float t) {
    float p = note.pitch;
    // The slide grows linearly and then holds: pitch 60 with slide 12 over 0.2 s is at 66 after
    // 0.1 s.
    if (slideTime > 0.0f) p += slide * std::min(t / slideTime, 1.0f);
    if (in.vibratoDepth != 0.0f && t > in.vibratoDelay) {
      // Vibrato fades in over 0.1 s and its sine starts at phase 0, so the pitch does not jump
      // when the delay ends.
      const float fadeIn = std::min((t - in.vibratoDelay) / 0.1f, 1.0f);
      p += in.vibratoDepth * fadeIn * SineAt(sine, Wrap01((t - in.vibratoDelay) * in.vibratoRate));
    }
    // The result is in cycles per sample. Staying below 0.5 keeps the two PolyBlep ranges apart
    // and lets a single subtraction wrap the phase.
    return std::min(PitchToHz(p) * kInvRate, 0.49f);
  };

  Noise noise(seed);
  float phase1 = 0.0f;
  float phase2 = 0.0f;
  const float ratio2 = std::exp2(in.detune2 / 12.0f);
  float lp1 = 0.0f, lp2 = 0.0f, hpState = 0.0f;
  float dtNext = phaseStep(0.0f);
  float envNext = in.env.Level(0.0f, note.length);

  // Pitch, envelope and filter sweep move in short blocks, interpolated
  // linearly inside each block.
  constexpr size_t kBlock = 32;
  for (size_t b = 0; b < count; b += kBlock) {
    const size_t n = std::min(kBlock, count - b);
    const float tEnd = static_cast<float>(b + n) * kInvRate;
    float dt1 = dtNext;
    float env = envNext;
    // Each block starts from the value the last one ended on, so pitch and envelope stay
    // continuous. A steady pitch skips the recalculation.
    dtNext = bending ? phaseStep(tEnd) : dt1;
    envNext = in.env.Level(tEnd, note.length);
    const float inv = 1.0f / static_cast<float>(n);
    const float dDt = (dtNext - dt1) * inv;
    const float dEnv = (envNext - env) * inv;
    if (sweep) {
      const float t = static_cast<float>(b) * kInvRate;
      // The cutoff moves by equal ratios over the whole voice, release included: from 8000 to 2000
      // Hz it passes 4000 halfway. Unlike pitch and envelope, it holds still inside a block.
      lpA = OnePoleCoefficient(in.lowpass * std::pow(sweepRatio, std::min(t / total, 1.0f)));
    }

    for (size_t k = 0; k < n; ++k) {
      float v = Oscillator(in.wave, phase1, dt1, pw, noise, sine);
      phase1 += dt1;
      if (phase1 >= 1.0f) phase1 -= 1.0f;
      if (second) {
        const float dt2 = std::min(dt1 * ratio2, 0.49f);
        v += in.mix2 * Oscillator(in.wave2, phase2, dt2, pw, noise, sine);
        phase2 += dt2;
        if (phase2 >= 1.0f) phase2 -= 1.0f;
      }
      if (in.noiseMix != 0.0f) v += in.noiseMix * noise.Next();
      if (lowpass) {
        // Two one-pole stages in series fall off more steeply than one.
        lp1 += lpA * (v - lp1);
        lp2 += lpA * (lp1 - lp2);
        v = lp2;
      }
      if (hpA > 0.0f) {
        // hpState follows the low frequencies, and taking it away leaves the high ones.
        hpState += hpA * (v - hpState);
        v -= hpState;
      }
      // The envelope comes after the filters, so what they still hold fades out with the note.
      voice[b + k] = v * env;
      env += dEnv;
      dt1 += dDt;
    }
  }
  return voice;
}

// Adds a rendered voice at the note's start, panned and scaled by velocity.
void AddVoice(StereoBuffer& out, const std::vector<float>& voice, const Instrument& in, const Note& note,
              Edge edge) {
  const size_t frames = out.Frames();
  if (frames == 0) return;
  size_t frame = StereoBuffer::FramesFor(note.start);
  if (edge == Edge::Wrap) {
    frame %= frames;
  } else if (frame >= frames) {
    return;
  }
  // Constant-power pan, scaled so the centre keeps unit gain per side.
  const float angle = (std::clamp(in.pan, -1.0f, 1.0f) + 1.0f) * 0.25f * std::numbers::pi_v<float>;
  // At the centre the angle is a quarter of pi, and 0.7071 * 1.4142 gives 1 on each side. Fully
  // left, the gains are 1.4142 and 0.
  const float amp = in.gain * note.velocity * std::numbers::sqrt2_v<float>;
  const float gainL = amp * std::cos(angle);
  const float gainR = amp * std::sin(angle);
  // The part up to the buffer's end, then (wrapping) the rest from its start.
  size_t done = 0;
  while (done < voice.size()) {
    // With Wrap, a 300-frame voice at frame 900 of a 1000-frame buffer puts 100 frames at the end
    // and 200 at the start. A voice longer than the buffer goes round more than once and adds up.
    const size_t n = std::min(voice.size() - done, frames - frame);
    const float* v = voice.data() + done;
    float* l = out.left.data() + frame;
    float* r = out.right.data() + frame;
    for (size_t k = 0; k < n; ++k) {
      l[k] += v[k] * gainL;
      r[k] += v[k] * gainR;
    }
    done += n;
    if (edge == Edge::Clip) return;
    frame = 0;
  }
}

}  // namespace

void RenderNote(StereoBuffer& out, const Instrument& instrument, const Note& note, uint32_t seed, Edge edge) {
  if (out.Frames() == 0) return;
  AddVoice(out, RenderVoice(instrument, note, seed), instrument, note, edge);
}

void RenderNotes(StereoBuffer& out, const Instrument& instrument, std::span<const Note> notes,
                 uint32_t baseSeed, Edge edge) {
  if (out.Frames() == 0) return;
  // Notes that differ only in start and velocity sound the same up to a
  // gain, so each distinct note is synthesized once and mixed in as often as
  // it is played.
  using Key = std::tuple<float, float, float, float>;
  std::map<Key, std::vector<float>> voices;
  for (const Note& note : notes) {
    const Key key{note.length, note.pitch, note.slide, note.slideTime};
    auto it = voices.find(key);
    if (it == voices.end()) {
      // Seeds count distinct notes in order of first use, so repeats share their noise, and
      // reordering the notes can change which noise a note gets.
      const auto seed = baseSeed + static_cast<uint32_t>(voices.size());
      it = voices.emplace(key, RenderVoice(instrument, note, seed)).first;
    }
    AddVoice(out, it->second, instrument, note, edge);
  }
}

void MixInto(StereoBuffer& out, const StereoBuffer& in, float gain) {
  // Only the common length is mixed; out is never extended.
  const size_t n = std::min(out.Frames(), in.Frames());
  for (size_t i = 0; i < n; ++i) {
    out.left[i] += gain * in.left[i];
    out.right[i] += gain * in.right[i];
  }
}

void ApplyEcho(StereoBuffer& buffer, float delaySeconds, float feedback, float wet, Edge edge) {
  const size_t frames = buffer.Frames();
  const size_t delay = StereoBuffer::FramesFor(delaySeconds);
  // A delay of zero, or one as long as the buffer or longer, leaves the sound as it is.
  if (frames == 0 || delay == 0 || delay >= frames) return;
  feedback = std::clamp(feedback, 0.0f, 0.95f);

  // Ring buffers of the last delay frames: the dry mono input and the two
  // echo lines. Left hears the input and the right line; right hears left.
  std::vector<float> dry(delay, 0.0f), echoL(delay, 0.0f), echoR(delay, 0.0f);
  auto step = [&](size_t i, size_t slot, bool write) {
    const float inL = buffer.left[i];
    const float inR = buffer.right[i];
    // Each slot still holds values from delay frames ago, so both new echoes must be computed
    // before any slot is overwritten. With feedback 0.5, a click returns on the left at full
    // level, then on the right at 0.5, then on the left at 0.25, before wet scales it.
    const float l = dry[slot] + feedback * echoR[slot];
    const float r = feedback * echoL[slot];
    dry[slot] = 0.5f * (inL + inR);
    echoL[slot] = l;
    echoR[slot] = r;
    if (write) {
      buffer.left[i] = inL + wet * l;
      buffer.right[i] = inR + wet * r;
    }
  };
  size_t slot = 0;
  if (edge == Edge::Wrap) {
    // A first pass over the end of the loop fills the lines, so the real pass
    // starts in the state the loop's end leaves behind. Repeats fade below
    // -120 dB after a number of delays; older sound need not be replayed.
    const double repeats = feedback > 0.0f ? std::ceil(std::log(1e-6) / std::log(feedback)) : 1.0;
    // Feedback 0.5 needs 20 repeats, so 22 delays are replayed, or the whole buffer if that is
    // shorter. This pass must not write, because the real pass still needs the dry samples.
    const size_t warm = std::min(frames, static_cast<size_t>(repeats + 2.0) * delay);
    for (size_t i = frames - warm; i < frames; ++i) {
      step(i, slot, false);
      if (++slot == delay) slot = 0;
    }
  }
  // slot carries on from the warm-up and must not be reset: a warm-up cut to the buffer's length
  // can end in the middle of the ring.
  for (size_t i = 0; i < frames; ++i) {
    step(i, slot, true);
    if (++slot == delay) slot = 0;
  }
}

float Peak(const StereoBuffer& buffer) {
  float peak = 0.0f;
  for (const float x : buffer.left) peak = std::max(peak, std::fabs(x));
  for (const float x : buffer.right) peak = std::max(peak, std::fabs(x));
  return peak;
}

void NormalizePeak(StereoBuffer& buffer, float target) {
  const float peak = Peak(buffer);
  // A silent buffer stays as it is, which also avoids dividing by zero.
  if (peak <= 0.0f) return;
  const float g = target / peak;
  for (size_t i = 0; i < buffer.Frames(); ++i) {
    buffer.left[i] *= g;
    buffer.right[i] *= g;
  }
}

void SoftLimit(StereoBuffer& buffer, float knee, float ceiling) {
  knee = std::clamp(knee, 0.0f, 0.99f);
  // Keeps room above zero, since the curve divides by it.
  ceiling = std::max(ceiling, knee + 0.01f);
  const float room = ceiling - knee;
  auto limit = [&](float x) {
    const float a = std::fabs(x);
    if (a <= knee) return x;
    // The curve leaves the knee with slope 1, so the join has no corner. With knee 0.8 and ceiling
    // 1, an input of 1 gives 0.8 + 0.2 * tanh(1), about 0.952. The cap keeps loud input just under
    // the ceiling, where tanh rounds to 1.
    const float y = std::min(knee + room * std::tanh((a - knee) / room), ceiling * 0.9999f);
    return x < 0.0f ? -y : y;
  };
  for (size_t i = 0; i < buffer.Frames(); ++i) {
    buffer.left[i] = limit(buffer.left[i]);
    buffer.right[i] = limit(buffer.right[i]);
  }
}

void FadeOut(StereoBuffer& buffer, float seconds) {
  const size_t frames = buffer.Frames();
  const size_t n = std::min(StereoBuffer::FramesFor(seconds), frames);
  for (size_t k = 0; k < n; ++k) {
    const size_t i = frames - n + k;
    // The last frame is exactly silent: four frames get the gains 0.75, 0.5, 0.25 and 0.
    const float g = static_cast<float>(n - 1 - k) / static_cast<float>(n);
    buffer.left[i] *= g;
    buffer.right[i] *= g;
  }
}

std::vector<int16_t> ToPcm16(const StereoBuffer& buffer) {
  std::vector<int16_t> pcm(buffer.Frames() * 2);
  auto convert = [](float x) {
    const float s = std::clamp(x, -1.0f, 1.0f) * 32767.0f;
    // The cast cuts toward zero, so adding half with the matching sign rounds to nearest. Full
    // scale is 32767 both ways, and -32768 is not produced.
    return static_cast<int16_t>(s >= 0.0f ? s + 0.5f : s - 0.5f);
  };
  for (size_t i = 0; i < buffer.Frames(); ++i) {
    pcm[2 * i] = convert(buffer.left[i]);
    pcm[2 * i + 1] = convert(buffer.right[i]);
  }
  return pcm;
}

bool WriteWav(const std::filesystem::path& file, std::span<const int16_t> samples, int channels,
              int sampleRate) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) {
    Log::Warn("Audio: cannot write WAV file {}", file.string());
    return false;
  }
  // Bytes are split by hand because WAV is little-endian, whatever the byte order of the host.
  auto u32 = [&](uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
    out.write(b, 4);
  };
  auto u16 = [&](uint32_t v) {
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    out.write(b, 2);
  };
  const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
  // the data header make 36.
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(static_cast<uint32_t>(channels));
  u32(static_cast<uint32_t>(sampleRate));
  // Bytes per second; the next field is the bytes in one frame, at 2 per sample.
  u32(static_cast<uint32_t>(sampleRate * channels * 2));
  u16(static_cast<uint32_t>(channels * 2));
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
  for (const int16_t s : samples) u16(static_cast<uint16_t>(s));
  // Buffered bytes must go out before the check, or a late write error would pass as success.
  out.flush();
  if (!out) {
    Log::Warn("Audio: writing WAV file {} failed", file.string());
    return false;
  }
  return true;
}

}  // namespace orb::synth
