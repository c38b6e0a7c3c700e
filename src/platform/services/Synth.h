#pragma once
// A small offline synthesizer: notes in, 16-bit stereo PCM at 44100 Hz out.
//
// Sections:
//   Instrument and Note  - what a voice plays: oscillators, envelope, filters, slides
//   StereoBuffer         - float mixing buffer; sound past its end is dropped or wrapped
//   RenderNote(s)        - add voices into a buffer
//   Effects and master   - ping-pong echo, normalising, soft limiter, conversion to PCM
//   WriteWav             - write PCM to a WAV file (listening checks, tools)
//
// Everything is deterministic: noise comes from a per-note generator seeded by
// the caller, never from a global source, so one score renders to the same
// samples on every run.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace orb::synth {

inline constexpr int kSampleRate = 44100;

enum class Wave { Sine, Triangle, Square, Saw, Noise };

// Attack, decay, sustain, release. Times in seconds, sustain a level in [0, 1].
// The attack rises linearly; decay and release fall along a quadratic curve.
// After gate + release the level is exactly zero.
struct Envelope {
  float attack = 0.005f;
  float decay = 0.1f;
  float sustain = 0.7f;
  float release = 0.1f;

  // Level t seconds after note-on, for a note held gate seconds.
  float Level(float t, float gate) const;
};

// A voice definition. Squares and saws are band-limited (PolyBLEP); a pulse's
// DC offset is removed. The low-pass is two one-pole stages (12 dB/octave).
struct Instrument {
  Wave wave = Wave::Triangle;
  float pulseWidth = 0.5f;   // Square: fraction of the period spent high
  Wave wave2 = Wave::Sine;   // second oscillator, mixed in by mix2
  float mix2 = 0.0f;
  float detune2 = 0.0f;      // semitones, second oscillator against the first
  float noiseMix = 0.0f;     // white noise added to the oscillators
  Envelope env;
  float gain = 0.2f;
  float pan = 0.0f;          // -1 left .. 1 right, constant power
  float lowpass = 0.0f;      // Hz at note-on; 0 = off
  float lowpassEnd = 0.0f;   // Hz at the end of the release (exponential sweep); 0 = no sweep
  float highpass = 0.0f;     // Hz; 0 = off
  float slide = 0.0f;        // semitones added over slideTime after note-on
  float slideTime = 0.0f;
  float vibratoDepth = 0.0f; // semitones
  float vibratoRate = 5.5f;  // Hz
  float vibratoDelay = 0.15f;
};

struct Note {
  double start = 0.0;     // seconds from the start of the buffer
  float length = 0.25f;   // gate, seconds; the release follows
  float pitch = 69.0f;    // MIDI note number, 69 = A4 = 440 Hz; fractions allowed
  float velocity = 1.0f;  // amplitude factor
  float slide = 0.0f;     // when slideTime > 0: overrides the instrument's slide
  float slideTime = 0.0f;
};

float PitchToHz(float pitch);

enum class Edge {
  Clip,  // sound past the end of the buffer is dropped
  Wrap,  // sound past the end continues at the start: a seamless loop
};

struct StereoBuffer {
  StereoBuffer() = default;
  explicit StereoBuffer(size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}
  size_t Frames() const { return left.size(); }
  static size_t FramesFor(double seconds);

  std::vector<float> left;
  std::vector<float> right;
};

// Adds one note. seed drives the note's noise.
void RenderNote(StereoBuffer& out, const Instrument& instrument, const Note& note, uint32_t seed,
                Edge edge = Edge::Clip);
// Adds every note. Notes that differ only in start and velocity are
// synthesized once and share their noise; the k-th distinct note gets seed
// baseSeed + k.
void RenderNotes(StereoBuffer& out, const Instrument& instrument, std::span<const Note> notes,
                 uint32_t baseSeed, Edge edge = Edge::Clip);

// out += gain * in (same length).
void MixInto(StereoBuffer& out, const StereoBuffer& in, float gain = 1.0f);

// Ping-pong echo: repeats every delay seconds, alternating sides, each repeat
// feedback times the last; wet is the level of the repeats against the dry
// sound. With Edge::Wrap the repeats of the end continue at the start.
void ApplyEcho(StereoBuffer& buffer, float delaySeconds, float feedback, float wet, Edge edge);

float Peak(const StereoBuffer& buffer);
// Scales the buffer so its peak becomes target (a silent buffer stays silent).
void NormalizePeak(StereoBuffer& buffer, float target);
// Soft limiter: samples below knee pass unchanged, louder ones bend smoothly
// towards ceiling and never reach it.
void SoftLimit(StereoBuffer& buffer, float knee = 0.8f, float ceiling = 0.97f);
// Fades the last seconds out linearly (ends a one-shot cleanly).
void FadeOut(StereoBuffer& buffer, float seconds);

// Interleaved 16-bit stereo (left, right, left, ...), samples in [-32767, 32767].
std::vector<int16_t> ToPcm16(const StereoBuffer& buffer);

// Writes interleaved 16-bit PCM as a WAV file. Returns false (and logs) on failure.
bool WriteWav(const std::filesystem::path& file, std::span<const int16_t> samples, int channels = 2,
              int sampleRate = kSampleRate);

}  // namespace orb::synth
