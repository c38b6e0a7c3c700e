// The background music: a cheerful 126 BPM loop in C major, 36 bars.
//
//   bars  0- 3  intro     C  Am F  G     arpeggio, pad, bass, light drums
//   bars  4-11  theme A   C  G  Am F  C  G  F  G
//   bars 12-19  theme B   F  G  Em Am Dm G  C  C
//   bars 20-27  theme A'  theme A again with a bell an octave up, fuller drums
//   bars 28-31  bridge    Am F  C  G     half-time drums, long notes
//   bars 32-35  build     F  Em Dm G     climbing lead, snare roll into the intro
//
// Every voice is rendered with wrap-around, so notes and echoes that ring
// past the last bar continue at the start and the loop has no seam.
#include <array>
#include <cctype>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/services/Synth.h"
#include "sound/Sound.h"

namespace orb::sound {
namespace {

using synth::Edge;
using synth::Instrument;
using synth::Note;
using synth::StereoBuffer;
using synth::Wave;

constexpr double kBpm = 126.0;
constexpr double kStep = 60.0 / kBpm / 4.0;  // one sixteenth
constexpr int kStepsPerBar = 16;
constexpr double kBar = kStep * kStepsPerBar;

enum class Style { Intro, Verse, Chorus, Bridge, Build };

struct Bar {
  std::string_view chord;
  std::string_view melody;  // lead line, written pitch
  Style style;
  bool bell = false;   // the lead doubled an octave up
  bool crash = false;  // a cymbal on the downbeat
};

// clang-format off
constexpr std::array<Bar, 36> kScore = {{
    // intro
    {"C",  "", Style::Intro, false, true},
    {"Am", "", Style::Intro},
    {"F",  "", Style::Intro},
    {"G",  "", Style::Intro},
    // theme A
    {"C",  "G5.2 E5.2 G5.2 C6.4 B5.2 A5.2 G5.2",      Style::Verse, false, true},
    {"G",  "B5.3 A5.1 G5.2 D5.2 G5.4 r.4",            Style::Verse},
    {"Am", "A5.2 C6.2 E6.2 D6.2 C6.2 B5.2 A5.2 E5.2", Style::Verse},
    {"F",  "F5.3 G5.1 A5.2 C6.2 A5.6 r.2",            Style::Verse},
    {"C",  "G5.2 E5.2 G5.2 C6.4 B5.2 A5.2 G5.2",      Style::Verse},
    {"G",  "B5.2 D6.2 G6.4 F6.2 E6.2 D6.2 B5.2",      Style::Verse},
    {"F",  "C6.3 A5.1 F5.2 A5.2 C6.2 D6.2 C6.2 A5.2", Style::Verse},
    {"G",  "B5.4 G5.2 A5.2 B5.2 D6.6",                Style::Verse},
    // theme B
    {"F",  "r.2 A5.2 C6.2 F6.4 E6.2 D6.2 C6.2",       Style::Chorus, false, true},
    {"G",  "D6.3 D6.3 B5.2 G5.4 A5.2 B5.2",           Style::Chorus},
    {"Em", "r.2 G5.2 B5.2 E6.4 D6.2 B5.2 G5.2",       Style::Chorus},
    {"Am", "A5.6 C6.2 B5.2 A5.2 G5.2 E5.2",           Style::Chorus},
    {"Dm", "r.2 F5.2 A5.2 D6.4 C6.2 A5.2 F5.2",       Style::Chorus},
    {"G",  "G5.3 A5.3 B5.2 D6.4 B5.4",                Style::Chorus},
    {"C",  "C6.4 E6.2 D6.2 C6.2 G5.2 E5.2 G5.2",      Style::Chorus},
    {"C",  "C6.10 r.6",                               Style::Chorus},
    // theme A'
    {"C",  "G5.2 E5.2 G5.2 C6.4 B5.2 A5.2 G5.2",      Style::Chorus, true, true},
    {"G",  "B5.3 A5.1 G5.2 D5.2 G5.4 r.4",            Style::Chorus, true},
    {"Am", "A5.2 C6.2 E6.2 D6.2 C6.2 B5.2 A5.2 E5.2", Style::Chorus, true},
    {"F",  "F5.3 G5.1 A5.2 C6.2 A5.6 r.2",            Style::Chorus, true},
    {"C",  "G5.2 E5.2 G5.2 C6.4 B5.2 A5.2 G5.2",      Style::Chorus, true},
    {"G",  "B5.2 D6.2 G6.4 F6.2 E6.2 D6.2 B5.2",      Style::Chorus, true},
    {"F",  "C6.3 A5.1 F5.2 A5.2 C6.2 D6.2 C6.2 A5.2", Style::Chorus, true},
    {"G",  "B5.4 D6.2 C6.2 B5.2 G5.6",                Style::Chorus, true},
    // bridge
    {"Am", "E6.8 C6.4 A5.4",                          Style::Bridge},
    {"F",  "A5.8 C6.8",                               Style::Bridge},
    {"C",  "G5.6 E5.2 G5.4 C6.4",                     Style::Bridge},
    {"G",  "D6.8 B5.4 G5.4",                          Style::Bridge},
    // build
    {"F",  "A5.2 C6.2 F6.2 C6.2 A5.2 C6.2 F6.2 C6.2", Style::Build, false, true},
    {"Em", "G5.2 B5.2 E6.2 B5.2 G5.2 B5.2 E6.2 B5.2", Style::Build},
    {"Dm", "F5.2 A5.2 D6.2 A5.2 F5.2 A5.2 D6.2 A5.2", Style::Build},
    {"G",  "G5.2 B5.2 D6.2 G6.2 F6.4 D6.4",           Style::Build},
}};
// clang-format on

// Drum lines, one character per sixteenth: 'x' full, 'h' soft, '.' silent;
// 'o' in a hat line is an open hat; 'r' in a snare line is a roll stroke
// that grows louder towards the bar's end.
struct Drums {
  std::string_view kick, snare, hat;
};
Drums DrumsFor(Style style, bool lastBarOfSection) {
  switch (style) {
    case Style::Intro:
      return {"x.......x.......", lastBarOfSection ? "............h.x." : "................",
              "..h...h...h...h."};
    case Style::Verse:
      return {"x...x...x...x...", lastBarOfSection ? "....x.......x.hh" : "....x.......x...",
              "h.x.h.x.h.x.h.x."};
    case Style::Chorus:
      return {"x...x...x...x.h.", lastBarOfSection ? "....x.......xhxx" : "....x.......x...",
              "hhohhhohhhohhhoh"};
    case Style::Bridge:
      return {"x.........x.....", "........x.......", "h...h...h...h..."};
    case Style::Build:
      return {"x...x...x...x...", lastBarOfSection ? "....x...rrrrrrrr" : "....x.......x...",
              "h.x.h.x.h.x.h.x."};
  }
  return {};
}

// Pitch class of a note letter.
int LetterClass(char c) {
  switch (c) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
  }
  return -1;
}

struct Chord {
  int root = 0;  // pitch class
  bool minor = false;
};
Chord ParseChord(std::string_view name) {
  Chord c;
  if (!name.empty()) c.root = LetterClass(name[0]);
  c.minor = name.size() > 1 && name.back() == 'm';
  return c;
}

// Melody tokens: "<letter>[#|b]<octave>.<sixteenths>" or "r.<sixteenths>".
// MIDI numbering: C4 = 60.
struct MelodyNote {
  int step;
  int length;
  int pitch;  // -1 for a rest
};
std::vector<MelodyNote> ParseMelody(std::string_view text, int barIndex) {
  std::vector<MelodyNote> out;
  int step = 0;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    size_t end = text.find(' ', i);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view token = text.substr(i, end - i);
    i = end;
    const size_t dot = token.find('.');
    if (dot == std::string_view::npos || dot == 0) continue;
    int length = 0;
    for (char c : token.substr(dot + 1)) length = length * 10 + (c - '0');
    int pitch = -1;
    if (token[0] != 'r') {
      size_t k = 0;
      int pc = LetterClass(token[k++]);
      if (k < dot && token[k] == '#') ++pc, ++k;
      else if (k < dot && token[k] == 'b') --pc, ++k;
      int octave = 0;
      for (; k < dot; ++k) octave = octave * 10 + (token[k] - '0');
      pitch = 12 * (octave + 1) + pc;
    }
    out.push_back({step, length, pitch});
    step += length;
  }
  if (step != kStepsPerBar && !text.empty()) {
    Log::Error("Music: bar {} lasts {} sixteenths instead of {}", barIndex, step, kStepsPerBar);
  }
  return out;
}

// Places pitch class pc in [low, low + 12).
int InRange(int pc, int low) {
  int p = low + ((pc - low) % 12 + 12) % 12;
  return p;
}

struct Band {
  Instrument lead, bell, bass, arp, pad, kick, snare, hat, openHat, crash;
};

Band MakeBand() {
  Band b;
  // Lead: a soft square, filtered, with a little delayed vibrato.
  b.lead.wave = Wave::Square;
  b.lead.pulseWidth = 0.4f;
  b.lead.wave2 = Wave::Triangle;
  b.lead.mix2 = 0.6f;
  b.lead.detune2 = 0.06f;
  b.lead.env = {0.006f, 0.18f, 0.55f, 0.09f};
  b.lead.gain = 0.11f;
  b.lead.lowpass = 3200.0f;
  b.lead.vibratoDepth = 0.12f;
  b.lead.vibratoDelay = 0.18f;
  // Bell: sine with a triangle shimmer, decaying.
  b.bell.wave = Wave::Sine;
  b.bell.wave2 = Wave::Triangle;
  b.bell.mix2 = 0.25f;
  b.bell.env = {0.003f, 0.35f, 0.0f, 0.2f};
  b.bell.gain = 0.06f;
  b.bell.pan = -0.3f;
  // Bass: a saw through a closing filter, plucky.
  b.bass.wave = Wave::Saw;
  b.bass.wave2 = Wave::Sine;
  b.bass.mix2 = 0.7f;
  b.bass.env = {0.004f, 0.12f, 0.5f, 0.05f};
  b.bass.gain = 0.45f;
  b.bass.lowpass = 1400.0f;
  b.bass.lowpassEnd = 350.0f;
  // Arpeggio: a narrow pulse, short and quiet, to the right.
  b.arp.wave = Wave::Square;
  b.arp.pulseWidth = 0.25f;
  b.arp.env = {0.003f, 0.09f, 0.15f, 0.06f};
  b.arp.gain = 0.075f;
  b.arp.pan = 0.35f;
  b.arp.lowpass = 2600.0f;
  // Pad: two detuned saws, dark and slow.
  b.pad.wave = Wave::Saw;
  b.pad.wave2 = Wave::Saw;
  b.pad.mix2 = 1.0f;
  b.pad.detune2 = 0.12f;
  b.pad.env = {0.12f, 0.4f, 0.7f, 0.35f};
  b.pad.gain = 0.026f;
  b.pad.pan = -0.2f;
  b.pad.lowpass = 1100.0f;
  // Kick: a sine dropping two octaves.
  b.kick.wave = Wave::Sine;
  b.kick.env = {0.002f, 0.22f, 0.0f, 0.04f};
  b.kick.gain = 0.36f;
  b.kick.slide = -24.0f;
  b.kick.slideTime = 0.07f;
  // Snare: a short falling tone under filtered noise.
  b.snare.wave = Wave::Triangle;
  b.snare.noiseMix = 1.1f;
  b.snare.env = {0.002f, 0.15f, 0.0f, 0.04f};
  b.snare.gain = 0.48f;
  b.snare.lowpass = 5500.0f;
  b.snare.highpass = 180.0f;
  b.snare.slide = -5.0f;
  b.snare.slideTime = 0.05f;
  b.snare.pan = -0.05f;
  // Hats and cymbal: high-passed noise, highs kept below harshness.
  b.hat.wave = Wave::Noise;
  b.hat.env = {0.002f, 0.04f, 0.0f, 0.02f};
  b.hat.gain = 0.5f;
  b.hat.highpass = 6500.0f;
  b.hat.lowpass = 11000.0f;
  b.hat.pan = 0.2f;
  b.openHat = b.hat;
  b.openHat.env = {0.002f, 0.18f, 0.0f, 0.06f};
  b.openHat.gain = 0.3f;
  b.crash = b.hat;
  b.crash.env = {0.003f, 1.2f, 0.0f, 0.3f};
  b.crash.gain = 0.25f;
  b.crash.highpass = 4000.0f;
  b.crash.pan = -0.15f;
  return b;
}

struct Parts {
  std::vector<Note> lead, bell, bass, arp, pad, kick, snare, hat, openHat, crash;
};

Parts Compose() {
  Parts p;
  for (size_t barIndex = 0; barIndex < kScore.size(); ++barIndex) {
    const Bar& bar = kScore[barIndex];
    const double t0 = static_cast<double>(barIndex) * kBar;
    const bool last = barIndex + 1 == kScore.size() || kScore[barIndex + 1].style != bar.style ||
                      kScore[barIndex + 1].crash;
    const Chord chord = ParseChord(bar.chord);
    const int third = chord.minor ? 3 : 4;
    auto at = [&](int step) { return t0 + step * kStep; };

    // Lead, one octave below the written line; the bell plays it as written.
    for (const MelodyNote& m : ParseMelody(bar.melody, static_cast<int>(barIndex))) {
      if (m.pitch < 0) continue;
      const float gate = static_cast<float>(m.length * kStep) * (m.length > 2 ? 0.92f : 0.8f);
      p.lead.push_back({at(m.step), gate, static_cast<float>(m.pitch - 12), 1.0f});
      if (bar.bell) p.bell.push_back({at(m.step), gate, static_cast<float>(m.pitch), 1.0f});
    }

    // Bass from the chord root (C2 .. B2).
    const int root = InRange(chord.root, 36);
    const float bassStep = static_cast<float>(kStep);
    switch (bar.style) {
      case Style::Intro:
        for (int s = 0; s < kStepsPerBar; s += 4) {
          p.bass.push_back({at(s), 2.5f * bassStep, static_cast<float>(s == 12 ? root + 7 : root), 0.9f});
        }
        break;
      case Style::Bridge:
        p.bass.push_back({at(0), 7.0f * bassStep, static_cast<float>(root), 0.9f});
        p.bass.push_back({at(8), 5.0f * bassStep, static_cast<float>(root), 0.8f});
        p.bass.push_back({at(14), 1.5f * bassStep, static_cast<float>(root + 7), 0.8f});
        break;
      default: {
        // Octave bounce in eighths, the fifth on the last beat.
        constexpr std::array<int, 8> kOffsets = {0, 12, 0, 12, 0, 12, 7, 12};
        for (int e = 0; e < 8; ++e) {
          const float vel = (e % 2 == 0) ? 1.0f : 0.75f;
          const int pitch = root + kOffsets[static_cast<size_t>(e)];
          p.bass.push_back({at(2 * e), 1.5f * bassStep, static_cast<float>(pitch), vel});
        }
      }
    }

    // Arpeggio over the chord (root from C4 up), sixteenths or eighths.
    const int arpRoot = InRange(chord.root, 60);
    const std::array<int, 4> tones = {arpRoot, arpRoot + third, arpRoot + 7, arpRoot + 12};
    constexpr std::array<int, 8> kArpOrder = {0, 1, 2, 3, 2, 1, 2, 3};
    const int arpEvery = bar.style == Style::Bridge ? 2 : 1;
    for (int s = 0; s < kStepsPerBar; s += arpEvery) {
      const float vel = (s % 4 == 0) ? 1.0f : 0.7f;
      const int tone = tones[static_cast<size_t>(kArpOrder[static_cast<size_t>((s / arpEvery) % 8)])];
      p.arp.push_back({at(s), 0.6f * bassStep * static_cast<float>(arpEvery), static_cast<float>(tone), vel});
    }

    // Pad: the triad held for the bar (root from G3 up).
    const int padRoot = InRange(chord.root, 55);
    for (int tone : {padRoot, padRoot + third, padRoot + 7}) {
      p.pad.push_back({t0, static_cast<float>(kBar) * 0.96f, static_cast<float>(tone), 1.0f});
    }

    // Drums.
    const Drums d = DrumsFor(bar.style, last);
    for (int s = 0; s < kStepsPerBar; ++s) {
      const auto us = static_cast<size_t>(s);
      const char k = d.kick[us], sn = d.snare[us], h = d.hat[us];
      if (k != '.') p.kick.push_back({at(s), 0.2f, 52.0f, k == 'x' ? 1.0f : 0.6f});
      if (sn == 'r') {
        p.snare.push_back({at(s), 0.1f, 57.0f, 0.35f + 0.55f * static_cast<float>(s - 8) / 7.0f});
      } else if (sn != '.') {
        p.snare.push_back({at(s), 0.12f, 57.0f, sn == 'x' ? 1.0f : 0.5f});
      }
      if (h == 'o') p.openHat.push_back({at(s), 0.15f, 60.0f, 1.0f});
      else if (h != '.') p.hat.push_back({at(s), 0.03f, 60.0f, h == 'x' ? 1.0f : 0.55f});
    }
    if (bar.crash) p.crash.push_back({t0, 0.8f, 60.0f, 1.0f});
  }
  return p;
}

}  // namespace

double MusicSeconds() { return kBar * static_cast<double>(kScore.size()); }

std::vector<int16_t> RenderMusic() {
  const Band band = MakeBand();
  const Parts parts = Compose();
  const size_t frames = static_cast<size_t>(kScore.size()) * StereoBuffer::FramesFor(kBar);

  // Melodic voices share an echo; drums, bass and pad stay dry. One buffer
  // holds it all: the melodic voices are rendered and echoed first, then the
  // dry voices are added on top. (Two buffers rendered on two threads were
  // 150 ms faster on a background thread but held 24 MB more at start-up.)
  StereoBuffer mix(frames);
  synth::RenderNotes(mix, band.lead, parts.lead, 1000, Edge::Wrap);
  synth::RenderNotes(mix, band.bell, parts.bell, 2000, Edge::Wrap);
  synth::RenderNotes(mix, band.arp, parts.arp, 3000, Edge::Wrap);
  synth::ApplyEcho(mix, static_cast<float>(3 * kStep), 0.32f, 0.3f, Edge::Wrap);
  synth::RenderNotes(mix, band.bass, parts.bass, 4000, Edge::Wrap);
  synth::RenderNotes(mix, band.pad, parts.pad, 5000, Edge::Wrap);
  synth::RenderNotes(mix, band.kick, parts.kick, 6000, Edge::Wrap);
  synth::RenderNotes(mix, band.snare, parts.snare, 7000, Edge::Wrap);
  synth::RenderNotes(mix, band.hat, parts.hat, 8000, Edge::Wrap);
  synth::RenderNotes(mix, band.openHat, parts.openHat, 9000, Edge::Wrap);
  synth::RenderNotes(mix, band.crash, parts.crash, 10000, Edge::Wrap);

  // The mixer adds effects on top and clips hard at full scale, so the music
  // peaks near 0.55, leaving room for the loudest effect; the limiter rounds
  // off the drum peaks instead of turning everything down.
  synth::NormalizePeak(mix, 0.85f);
  synth::SoftLimit(mix, 0.4f, 0.56f);
  return synth::ToPcm16(mix);
}

}  // namespace orb::sound
