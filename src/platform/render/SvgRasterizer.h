#pragma once
// SVG pictures to RGBA images (librsvg through cairo). No SDL here.
//
//   Expected<Image> face = RasterizeSvgFile("data/sprites/skins/Skin0.svg", 128, 128);
//   glm::vec2 aspect = SvgAspect(path);   // width / height of the viewBox
#include <filesystem>
#include <string>

#include "platform/render/Image.h"

namespace orb {

// Renders the whole document scaled to fit width x height (aspect kept, centred).
Expected<Image> RasterizeSvgFile(const std::filesystem::path& path, int width, int height);
Expected<Image> RasterizeSvgData(const std::string& svgText, int width, int height);

// The document's width divided by its height (1 for square art), or an error.
Expected<float> SvgAspect(const std::filesystem::path& path);

// Sprite names ("blob/body") to files under the data root's sprites folder.
std::filesystem::path SpritePath(const std::string& spriteName);

}  // namespace orb
