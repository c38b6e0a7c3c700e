/*
 * Turns SVG files or in-memory SVG text into images and reports a document's aspect. Both
 * rasterizing entry points load a handle and pass it to Render, which draws through cairo and
 * copies the result out. Sizes come from DocumentSize, which SvgAspect shares. Failures come back
 * as an Expected with a message, and no state is kept between calls.
 */
#include "platform/render/SvgRasterizer.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstring>
#include <memory>

#include "platform/core/Data.h"
#include "platform/render/CairoImage.h"

namespace orb {
namespace {

// An RsvgHandle is a reference-counted GObject, so it is unreferenced, not deleted. unique_ptr
// skips the deleter for null, so a failed load needs no cleanup.
struct HandleDeleter {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
using Handle = std::unique_ptr<RsvgHandle, HandleDeleter>;

// Takes ownership of error: the message is copied out before the free, so the caller must not use
// the pointer afterwards. A null error gives the fallback.
std::string TakeError(GError* error, const char* fallback) {
  std::string message = error != nullptr && error->message != nullptr ? error->message : fallback;
  if (error != nullptr) g_error_free(error);
  return message;
}

// Document size in its own units: the viewBox when there is one, else width/height.
bool DocumentSize(RsvgHandle* handle, double& w, double& h) {
  gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
  RsvgLength width{}, height{};
  RsvgRectangle viewBox{};
  rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox, &viewBox);
  if (hasViewBox && viewBox.width > 0 && viewBox.height > 0) {
    w = viewBox.width;
    h = viewBox.height;
    return true;
  }
  // Reached without a usable viewBox; librsvg returns false when width and height cannot be turned
  // into pixels, as with percentages.
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) && w > 0 && h > 0) return true;
  return false;
}

Expected<Image> Render(RsvgHandle* handle, int width, int height) {
  if (width <= 0 || height <= 0) return Expected<Image>::Failure("picture size must be positive");
  double docW = 0, docH = 0;
  // Checked before the surface exists, so this return has nothing to release.
  if (!DocumentSize(handle, docW, docH)) return Expected<Image>::Failure("the document has no size or viewBox");
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return Expected<Image>::Failure("cannot allocate the picture");
  }
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)};
  GError* error = nullptr;
  const bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
  // The context holds its own reference to the surface; dropping it here leaves ours, which each
  // path below releases once.
  cairo_destroy(cr);
  if (!ok) {
    cairo_surface_destroy(surface);
    return Expected<Image>::Failure(TakeError(error, "cannot render the document"));
  }
  Image image = ImageFromCairo(surface);
  cairo_surface_destroy(surface);
  return image;
}

}  // namespace

Expected<Image> RasterizeSvgFile(const std::filesystem::path& path, int width, int height) {
  GError* error = nullptr;
  Handle handle(rsvg_handle_new_from_file(path.c_str(), &error));
  if (!handle) return Expected<Image>::Failure(TakeError(error, "cannot open the file"));
  return Render(handle.get(), width, height);
}

Expected<Image> RasterizeSvgData(const std::string& svgText, int width, int height) {
  GError* error = nullptr;
  Handle handle(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svgText.data()), svgText.size(), &error));
  if (!handle) return Expected<Image>::Failure(TakeError(error, "not an SVG document"));
  return Render(handle.get(), width, height);
}

Expected<float> SvgAspect(const std::filesystem::path& path) {
  GError* error = nullptr;
  Handle handle(rsvg_handle_new_from_file(path.c_str(), &error));
  if (!handle) return Expected<float>::Failure(TakeError(error, "cannot open the file"));
  double w = 0, h = 0;
  if (!DocumentSize(handle.get(), w, h)) return Expected<float>::Failure("the document has no size or viewBox");
  // DocumentSize succeeds only with both sides above zero, so the division is defined: a 200 x 100
  // viewBox gives 2.
  return static_cast<float>(w / h);
}

std::filesystem::path SpritePath(const std::string& spriteName) {
  // Only names under the sprite folder: a name from anywhere else that climbs
  // out of it gives a path that cannot be read (the placeholder is drawn).
  if (!IsSpriteName(spriteName)) return DataRoot() / "sprites" / "(not a sprite name).svg";
  std::filesystem::path path = DataRoot() / "sprites" / spriteName;
  // Appends instead of replacing an extension: "blob/body" becomes "blob/body.svg", "a.b" becomes
  // "a.b.svg", and a name already ending in .svg stays as it is.
  if (path.extension() != ".svg") path += ".svg";
  return path;
}

}  // namespace orb
