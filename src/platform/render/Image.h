#pragma once
// Pictures in memory and small result types shared by the rasterisers, the
// image decoder and the UI. No SDL here: the UI and tests use these freely.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orb {

// Straight (not premultiplied) RGBA, 8 bits a channel, rows top to bottom,
// bytes in the order R, G, B, A.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4
  // Text only: distance in pixels from the top edge to the first line's baseline.
  int baseline = 0;

  Image() = default;
  Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}

  bool Empty() const { return width <= 0 || height <= 0; }
  const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
  uint8_t* At(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
  size_t Bytes() const { return pixels.size(); }
  // Pixels whose alpha is above threshold.
  int CountOpaque(uint8_t threshold = 0) const;
};

// A value or the message saying why there is none.
template <typename T>
class Expected {
 public:
  Expected(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  static Expected Failure(std::string message) {
    Expected e;
    e.error_ = std::move(message);
    return e;
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const std::string& error() const { return error_; }

 private:
  Expected() = default;
  std::optional<T> value_;
  std::string error_;
};

// Bytes of a PNG, JPEG (or any format SDL_image reads) to a picture. Empty or
// damaged bytes give an error value naming the problem; never a crash.
Expected<Image> DecodeImage(const std::vector<uint8_t>& bytes);
Expected<Image> DecodeImage(const uint8_t* data, size_t size);

// Writes a picture as a PNG file. False (and one log line) on failure.
bool SavePng(const Image& image, const std::string& path);

// The "missing picture" pattern: magenta and black squares, opaque.
Image PlaceholderImage(int width, int height);

}  // namespace orb
