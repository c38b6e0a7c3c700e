/*
 * Copies a cairo image surface pixel by pixel into an Image, dividing the alpha back out of each
 * colour channel.
 */
#pragma once
// Internal: cairo's premultiplied ARGB32 surfaces to straight RGBA images.
#include <cairo.h>

#include "platform/render/Image.h"

namespace orb {

inline Image ImageFromCairo(cairo_surface_t* surface) {
  // Pending drawing must reach the surface's memory before the pixels are read.
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  Image image(w, h);
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const uint32_t argb = row[x];
      const uint32_t a = argb >> 24;
      uint8_t* p = image.At(x, y);
      p[3] = static_cast<uint8_t>(a);
      // Fully clear pixels carry no colour, and the divisions below need a nonzero alpha.
      if (a == 0) {
        p[0] = p[1] = p[2] = 0;
        continue;
      }
      // Undo premultiplication, rounding to nearest.
      p[0] = static_cast<uint8_t>((((argb >> 16) & 0xff) * 255 + a / 2) / a);
      // For alpha 128 and a stored 64: (64 * 255 + 64) / 128 = 128.
      p[1] = static_cast<uint8_t>((((argb >> 8) & 0xff) * 255 + a / 2) / a);
      p[2] = static_cast<uint8_t>(((argb & 0xff) * 255 + a / 2) / a);
    }
  }
  return image;
}

}  // namespace orb
