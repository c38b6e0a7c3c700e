#include "platform/render/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#include "platform/core/Log.h"

namespace orb {

int Image::CountOpaque(uint8_t threshold) const {
  int count = 0;
  // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4.
  for (size_t i = 3; i < pixels.size(); i += 4) {
    if (pixels[i] > threshold) ++count;
  }
  return count;
}

Expected<Image> DecodeImage(const std::vector<uint8_t>& bytes) { return DecodeImage(bytes.data(), bytes.size()); }

Expected<Image> DecodeImage(const uint8_t* data, size_t size) {
  if (data == nullptr || size == 0) return Expected<Image>::Failure("no image bytes");
  // SDL takes the size as an int, so a larger one would not survive the cast below.
  if (size > static_cast<size_t>(INT32_MAX)) return Expected<Image>::Failure("image bytes too large");
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (rw == nullptr) return Expected<Image>::Failure(std::string("cannot read image bytes: ") + SDL_GetError());
  // The 1 makes SDL_image close rw itself, on failure too, so it must not be closed here.
  SDL_Surface* loaded = IMG_Load_RW(rw, 1);
  if (loaded == nullptr) return Expected<Image>::Failure(std::string("not a readable image: ") + IMG_GetError());
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (rgba == nullptr) return Expected<Image>::Failure(std::string("cannot convert image: ") + SDL_GetError());
  Image image(rgba->w, rgba->h);
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y) {
    // Copied row by row because the surface's pitch may be wider than width * 4.
    std::memcpy(image.At(0, y), static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                static_cast<size_t>(rgba->w) * 4);
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return image;
}

bool SavePng(const Image& image, const std::string& path) {
  if (image.Empty()) {
    Log::Warn("cannot write {}: the picture is empty", path);
    return false;
  }
  // The surface borrows the image's pixels without copying them, so the image must outlive it;
  // freeing the surface leaves them alone.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.pixels.data()), image.width,
                                                            image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) {
    Log::Warn("cannot write {}: {}", path, SDL_GetError());
    return false;
  }
  const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
  if (!ok) Log::Warn("cannot write {}: {}", path, IMG_GetError());
  SDL_FreeSurface(surface);
  return ok;
}

Image PlaceholderImage(int width, int height) {
  Image image(width, height);
  // About eight squares along the longer side: 64 by 32 gives 8-pixel squares. Below 8 pixels the
  // division gives 0, so the size is held at 1.
  const int cell = std::max(1, std::max(width, height) / 8);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool magenta = ((x / cell) + (y / cell)) % 2 == 0;
      uint8_t* p = image.At(x, y);
      p[0] = magenta ? 255 : 0;
      p[1] = 0;
      p[2] = magenta ? 255 : 0;
      p[3] = 255;
    }
  }
  return image;
}

}  // namespace orb
