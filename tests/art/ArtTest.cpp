// Checks the game's art: every SVG under data/sprites loads without a librsvg
// diagnostic and renders visibly, and data/art.json (palette, skins, flags,
// sprite paths, nameplate fonts) agrees with the files and the installed fonts.
//
//   1. helpers: art.json, rendering an SVG while capturing librsvg's log
//   2. sprites
//   3. scene data
//   4. nameplate fonts

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <pango/pangocairo.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/TempDir.h"

// Fontconfig keeps its font cache for the life of the process and cannot be
// shut down while Pango holds fonts; the sanitizer build's leak checker is told
// to ignore what it allocates.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// ---- 1. helpers ------------------------------------------------------------

// librsvg reports ignored attributes, bad values and unresolved references only
// when RSVG_LOG is set, on standard output. It reads the variable once, so it
// must be set before the first handle is made.
const bool kRsvgLogEnabled = [] { return setenv("RSVG_LOG", "1", 1) == 0; }();

fs::path SpritesDir() { return fs::path(ORB_SOURCE_DIR) / "data" / "sprites"; }

json LoadArt() {
  std::ifstream in(fs::path(ORB_SOURCE_DIR) / "data" / "art.json");
  if (!in) return json();
  return json::parse(in, nullptr, /*allow_exceptions=*/false);
}

// Drops librsvg's informational lines (the base URI of each file) from its log,
// keeping the diagnostics.
std::string WithoutInfoLines(const std::string& log) {
  std::string kept;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    end = end == std::string::npos ? log.size() : end + 1;
    const std::string line = log.substr(start, end - start);
    if (line.rfind("setting base_uri to ", 0) != 0) kept += line;
    start = end;
  }
  return kept;
}

struct Rendered {
  bool loaded = false;
  std::string error;     // GError text from loading or rendering
  std::string log;       // librsvg's diagnostics while loading and rendering
  bool hasViewBox = false;
  double viewBoxWidth = 0;
  double viewBoxHeight = 0;
  int size = 0;
  std::vector<unsigned char> alpha;  // size * size, row-major

  int OpaquePixels() const {
    return static_cast<int>(std::count_if(alpha.begin(), alpha.end(), [](unsigned char a) { return a > 0; }));
  }
  unsigned char AlphaAt(int x, int y) const { return alpha[static_cast<size_t>(y * size + x)]; }
};

// Loads and renders an SVG into a transparent size x size surface. No gtest
// assertion may run here: standard output is being captured.
Rendered RenderSvg(const fs::path& file, int size) {
  Rendered r;
  r.size = size;
  testing::internal::CaptureStdout();
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(file.c_str(), &error);
  if (handle) {
    r.loaded = true;
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength width{}, height{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox, &viewBox);
    r.hasViewBox = hasViewBox;
    r.viewBoxWidth = viewBox.width;
    r.viewBoxHeight = viewBox.height;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, static_cast<double>(size), static_cast<double>(size)};
    if (!rsvg_handle_render_document(handle, cr, &viewport, &error)) r.loaded = false;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    r.alpha.resize(static_cast<size_t>(size * size));
    for (int y = 0; y < size; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
      for (int x = 0; x < size; ++x) r.alpha[static_cast<size_t>(y * size + x)] = static_cast<unsigned char>(row[x] >> 24);
    }
    cairo_surface_destroy(surface);
    g_object_unref(handle);
  }
  if (error) {
    r.error = error->message;
    g_error_free(error);
  }
  fflush(stdout);
  r.log = WithoutInfoLines(testing::internal::GetCapturedStdout());
  return r;
}

std::vector<fs::path> AllSvgs() {
  std::vector<fs::path> files;
  if (!fs::is_directory(SpritesDir())) return files;
  for (const auto& entry : fs::recursive_directory_iterator(SpritesDir()))
    if (entry.is_regular_file() && entry.path().extension() == ".svg") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

double Distance(const json& a, const json& b) {
  double sum = 0;
  for (int i = 0; i < 3; ++i) sum += std::pow(a[i].get<double>() - b[i].get<double>(), 2);
  return std::sqrt(sum);
}

// ---- 2. sprites --------------------------------------------------------------

TEST(Sprites, EverySvgLoadsWithoutDiagnosticsAndRendersVisiblyAt64Px) {
  ASSERT_TRUE(kRsvgLogEnabled);
  const auto files = AllSvgs();
  ASSERT_GE(files.size(), 60u) << "sprite folder missing or incomplete: " << SpritesDir();
  for (const auto& file : files) {
    const Rendered r = RenderSvg(file, 64);
    const auto name = fs::relative(file, SpritesDir()).string();
    EXPECT_TRUE(r.loaded) << name << ": " << r.error;
    EXPECT_EQ(r.log, "") << name << " made librsvg complain";
    EXPECT_TRUE(r.hasViewBox) << name << " needs a viewBox so the engine can scale it";
    EXPECT_GT(r.OpaquePixels(), 64) << name << " renders blank";
  }
}

// The check above relies on librsvg's log reaching us; a file with a broken
// value and a dangling paint reference must be reported.
TEST(Sprites, BrokenSvgIsReported) {
  const orb::test::TempDir dir("art");
  const fs::path file = dir / "broken.svg";
  {
    std::ofstream out(file);
    out << R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)svg"
        << R"svg(<rect width="10" height="zz" fill="#12345g"/><circle cx="5" cy="5" r="4" fill="url(#none)"/></svg>)svg";
  }
  const Rendered r = RenderSvg(file, 64);
  EXPECT_NE(r.log.find("zz"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("#none"), std::string::npos) << r.log;

  const Rendered missing = RenderSvg(SpritesDir() / "no_such_sprite.svg", 64);
  EXPECT_FALSE(missing.loaded);
  EXPECT_NE(missing.error, "");
}

// The engine scales world sprites by diameter: their viewBoxes are square and
// centred on the shape, and the body circle reaches the viewBox edges.
TEST(Sprites, WorldSpritesAreSquareAndTheBodyFillsItsBox) {
  for (const char* folder : {"blob", "skins", "arena"}) {
    for (const auto& entry : fs::directory_iterator(SpritesDir() / folder)) {
      if (entry.path().extension() != ".svg" || entry.path().stem() == "border") continue;  // border is a strip tile
      const Rendered r = RenderSvg(entry.path(), 32);
      EXPECT_GT(r.viewBoxWidth, 0) << entry.path();
      EXPECT_DOUBLE_EQ(r.viewBoxWidth, r.viewBoxHeight) << entry.path();
    }
  }
  const Rendered body = RenderSvg(SpritesDir() / "blob" / "body.svg", 64);
  ASSERT_TRUE(body.loaded);
  for (auto [x, y] : {std::pair{0, 32}, {63, 32}, {32, 0}, {32, 63}})
    EXPECT_GT(body.AlphaAt(x, y), 128) << "body does not reach the edge at " << x << "," << y;
  for (auto [x, y] : {std::pair{1, 1}, {62, 1}, {1, 62}, {62, 62}})
    EXPECT_EQ(body.AlphaAt(x, y), 0) << "body is not a circle at " << x << "," << y;
}

// ---- 3. scene data -----------------------------------------------------------

TEST(ArtData, PaletteHasTwelveToSixteenDistinctColoursThatStandOutOnTheBackground) {
  const json art = LoadArt();
  ASSERT_TRUE(art.is_object()) << "data/art.json is missing or not valid JSON";
  const json& palette = art["inGameObjectColors"];
  ASSERT_TRUE(palette.is_array());
  EXPECT_GE(palette.size(), 12u);
  EXPECT_LE(palette.size(), 16u);
  const json& background = art["backgroundColor"];
  ASSERT_TRUE(background.is_array() && background.size() == 4);
  for (const json& colour : palette) {
    ASSERT_TRUE(colour.is_array() && colour.size() == 4) << colour;
    for (const json& c : colour) {
      ASSERT_TRUE(c.is_number()) << colour;
      EXPECT_GE(c.get<double>(), 0.0) << colour;
      EXPECT_LE(c.get<double>(), 1.0) << colour;
    }
    EXPECT_DOUBLE_EQ(colour[3].get<double>(), 1.0) << "palette colours are opaque: " << colour;
    EXPECT_GT(Distance(colour, background), 0.3) << colour << " is too close to the background";
  }
  for (size_t i = 0; i < palette.size(); ++i)
    for (size_t j = i + 1; j < palette.size(); ++j)
      EXPECT_GT(Distance(palette[i], palette[j]), 0.12) << palette[i] << " and " << palette[j] << " look alike";
}

TEST(ArtData, SkinsAreNumberedAndEachPictureIsNamedAfterItsSkin) {
  const json art = LoadArt();
  ASSERT_TRUE(art.is_object());
  const json& skins = art["skins"];
  ASSERT_TRUE(skins.is_array());
  EXPECT_GE(skins.size(), 16u);
  std::set<std::string> listed;
  for (size_t i = 0; i < skins.size(); ++i) {
    const std::string name = skins[i].value("skinName", "");
    EXPECT_EQ(name, "Skin" + std::to_string(i));
    EXPECT_EQ(skins[i].value("sprite", ""), "skins/" + name + ".svg");
    EXPECT_TRUE(fs::is_regular_file(SpritesDir() / "skins" / (name + ".svg"))) << name;
    listed.insert(name);
  }
  for (const auto& entry : fs::directory_iterator(SpritesDir() / "skins"))
    EXPECT_TRUE(listed.count(entry.path().stem().string())) << entry.path() << " is not in art.json";
}

TEST(ArtData, FlagsFollowTheLanguageOrder) {
  const json art = LoadArt();
  ASSERT_TRUE(art.is_object());
  const std::vector<std::string> languages = {"English", "Chinese", "Spanish", "German",  "Korean",    "French",
                                              "Russian", "Japanese", "Italian", "Turkish", "Portuguese"};
  const json& flags = art["flags"];
  ASSERT_TRUE(flags.is_array());
  ASSERT_EQ(flags.size(), languages.size());
  for (size_t i = 0; i < languages.size(); ++i) {
    EXPECT_EQ(flags[i].value("language", ""), languages[i]);
    EXPECT_TRUE(fs::is_regular_file(SpritesDir() / flags[i].value("sprite", "?"))) << flags[i];
  }
}

TEST(ArtData, EverySpritePathNamedInTheSceneDataExists) {
  const json art = LoadArt();
  ASSERT_TRUE(art.is_object());
  ASSERT_TRUE(art["sprites"].is_object());
  int paths = 0;
  for (const auto& [role, value] : art["sprites"].items()) {
    const json list = value.is_array() ? value : json::array({value});
    for (const json& path : list) {
      ASSERT_TRUE(path.is_string()) << role;
      EXPECT_TRUE(fs::is_regular_file(SpritesDir() / path.get<std::string>())) << role << ": " << path;
      ++paths;
    }
  }
  EXPECT_GE(art["sprites"]["food"].size(), 4u);
  EXPECT_GE(paths, 15);
}

// ---- 4. nameplate fonts ------------------------------------------------------

// Each nameplate font must be installed under its own family name (Latin text
// is drawn in it, not in a substitute) and a nickname in Chinese, Japanese,
// Korean, Cyrillic and Turkish letters must have no missing glyphs.
TEST(Fonts, NameplateFontsAreInstalledAndShowEveryScriptThroughFallback) {
  const json art = LoadArt();
  ASSERT_TRUE(art.is_object());
  const json& fonts = art["fonts"];
  ASSERT_TRUE(fonts.is_array());
  ASSERT_GE(fonts.size(), 8u);

  PangoFontMap* fontMap = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(fontMap);
  std::set<std::string> families;
  for (size_t i = 0; i < fonts.size(); ++i) {
    EXPECT_EQ(fonts[i].value("fontName", ""), "Font" + std::to_string(i));
    EXPECT_NE(fonts[i].value("display", ""), "");
    const std::string family = fonts[i].value("family", "");
    EXPECT_TRUE(families.insert(family).second) << family << " is listed twice";

    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, family.c_str());
    pango_font_description_set_size(description, 20 * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_layout_set_text(layout, "Orbi 小明 たまご 김치 Ёжик Şeker", -1);

    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0) << family << " leaves glyphs missing";
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->runs, nullptr);
    auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
    PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
    EXPECT_STREQ(pango_font_description_get_family(used), family.c_str()) << "font not installed: " << family;
    pango_font_description_free(used);
    pango_font_description_free(description);
    g_object_unref(layout);
  }
  g_object_unref(context);
}

}  // namespace
