/*
 * Builds one page that shows the game's art: skins, blob parts, arena pieces, UI pictures, fonts
 * and flags. The data comes from art.json, the sprite names from the SVG files on disk.
 * BuildSampleArt sets up the camera first, then loads the data and has BuildSheet place
 * everything, or puts the error on screen. The sections run from top to bottom, and a running y
 * carries each flowed section's end to the next. The sheet also remembers which sprites were
 * placed, so that those no section covers can be added, which makes the order of the sections
 * matter.
 */
#include "app/SampleArt.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/core/Data.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Input.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/SvgRasterizer.h"
#include "platform/render/TextRasterizer.h"
#include "platform/render/TextRenderer.h"

namespace orb {
namespace {

// The sheet is laid out in pixels of a 1920 x 1080 picture, origin top-left,
// y down; one world unit is one of those pixels.
constexpr float kSheetWidth = 1920.0f;
constexpr float kSheetHeight = 1080.0f;
constexpr float kMargin = 40.0f;

constexpr Color kHeadingColor{0.20f, 0.24f, 0.34f, 1.0f};
constexpr Color kCaptionColor{0.33f, 0.36f, 0.45f, 1.0f};
constexpr Color kNoteColor{0.52f, 0.55f, 0.63f, 1.0f};
constexpr const char* kCaptionFont = "DejaVu Sans";
constexpr const char* kNickname = "BlobMaster 玩家 ミルク 빵빵이";

// Orders sort the pieces of one blob: thorns and teeth, then body, face and crown. Text has its
// own, higher layer.
enum Order { Behind = -1, Body = 0, Face = 1, OnTop = 2 };
enum Layer { Sprites = 0, Labels = 10 };

// Keeps the whole sheet in view whatever the window's shape; Escape quits.
class SheetFit : public Component {
 public:
  // Must be set before the first Update, which uses it unchecked.
  Camera* camera = nullptr;

  // The orthographic size is half the visible height in world units. A 1920 x 1080 window gives
  // max(540, 540) = 540; a square one gives max(540, 960) = 960, so the full width still fits and
  // the spare room lies above and below. A view without area returns before the division.
  void Update() override {
    if (Input::GetKeyDown(Key::Escape)) gameObject().engine().RequestQuit();
    const glm::vec2 view = camera->viewportPixels;
    if (view.x <= 0.0f || view.y <= 0.0f) return;
    const float aspect = view.x / view.y;
    camera->orthographicSize = std::max(kSheetHeight * 0.5f, kSheetWidth * 0.5f / aspect);
  }
};

// Both values are in blob diameters, from the blob's centre, with y up.
struct Layout {
  float size = 1.0f;
  glm::vec2 offset{0.0f};
};

// Size and radius are in blob diameters as well: a radius of 0.5 puts the teeth's centres on the
// circle that the diameter describes.
struct Teeth {
  float size = 0.17f;
  float radius = 0.5f;
  std::vector<float> angles;
};

// The family is what the text is drawn with; the other two only label the sample.
struct Font {
  std::string name;
  std::string family;
  std::string display;
};

// Flags leave the note empty; skins show it as a second line under the caption.
struct Named {
  std::string sprite;  // "skins/Skin0"
  std::string caption;
  std::string note;
};

// LoadArt fills this and BuildSheet only reads it. The palette must not be empty, since colours
// are picked by index modulo its size.
struct ArtData {
  Color background{0.933f, 0.945f, 0.969f, 1.0f};
  std::vector<Color> palette;
  std::vector<Font> fonts;
  std::vector<Named> skins;
  std::vector<Named> flags;
  Layout thorn, thornRing, crown, face;
  Teeth teeth;
};

// Makes file names and art.json names comparable: "blob/body.svg" becomes "blob/body". A name
// without the ending comes back unchanged.
std::string SpriteName(const std::string& file) {
  std::string name = file;
  if (name.size() > 4 && name.ends_with(".svg")) name.resize(name.size() - 4);
  return name;
}

Layout ReadLayout(const DataObject& object) { return {object.Float("size", Above(0.0)), object.Vec2("offset")}; }

// Bad data ends in a DataError, which BuildSampleArt catches. The data is read in full before
// anything is drawn from it.
ArtData LoadArt() {
  const DataObject art = LoadData("art.json");
  ArtData data;
  data.background = art.ColorValue("backgroundColor");
  data.palette = art.Colors("inGameObjectColors");
  if (data.palette.empty()) art.Fail("inGameObjectColors", "needs at least one colour");
  for (const DataObject& font : art.Objects("fonts"))
    data.fonts.push_back({font.String("fontName"), font.String("family"), font.String("display")});
  for (const DataObject& skin : art.Objects("skins"))
    data.skins.push_back({skin.Sprite("sprite"), skin.String("skinName"), skin.String("display")});
  for (const DataObject& flag : art.Objects("flags"))
    data.flags.push_back({flag.Sprite("sprite"), flag.String("language"), {}});
  const DataObject layout = art.Object("blobLayout");
  data.thorn = ReadLayout(layout.Object("thorn"));
  data.thornRing = ReadLayout(layout.Object("thornRing"));
  data.crown = ReadLayout(layout.Object("crown"));
  data.face = ReadLayout(layout.Object("face"));
  const DataObject teeth = layout.Object("teeth");
  data.teeth = {teeth.Float("size", Above(0.0)), teeth.Float("radius", AtLeast(0.0)), teeth.Floats("anglesDegrees")};
  return data;
}

// Sprites that are near-white and get their colour from the tint.
bool IsTinted(const std::string& sprite) {
  // The food sprites are matched by prefix, so a new one needs no entry here; any other near-white
  // sprite does, or it is drawn untinted in the parts, arena and UI rows.
  static const std::set<std::string> kTinted = {"blob/body",     "blob/ghost",     "blob/thorn",     "blob/thorn_ring",
                                                "blob/tooth",    "arena/mega_food", "ui/layout_left", "ui/layout_right",
                                                "ui/swatch",     "ui/banner"};
  return kTinted.contains(sprite) || sprite.starts_with("arena/food_");
}

// Scales the colour channels and keeps alpha, so the text gets darker but no more transparent.
Color Darker(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

// Places pictures and text by sheet pixels and hides the turn to world units. The static helpers
// measure a picture or text before it is placed.
class Sheet {
 public:
  explicit Sheet(Engine& engine) : engine_(engine) {}

  // Moves the origin to the middle and flips y: (0, 0) becomes (-960, 540) and (1920, 1080)
  // becomes (960, -540).
  glm::vec3 At(float x, float y) const { return {x - kSheetWidth * 0.5f, kSheetHeight * 0.5f - y, 0.0f}; }

  // A sprite whose picture is height tall (and as wide as its aspect), centred on (x, y).
  SpriteRenderer& Sprite(const std::string& name, float x, float y, float height, Color tint = Color::White(),
                         int order = Body, float angleDegrees = 0.0f) {
    auto& object = engine_.CreateObject(name);
    object.transform.SetLocalPosition(At(x, y));
    object.transform.SetLocalScale({height, height, 1.0f});
    if (angleDegrees != 0.0f) object.transform.SetLocalAngle(angleDegrees);
    auto& sprite = object.AddComponent<SpriteRenderer>(name, tint);
    sprite.sortingLayer = Sprites;
    sprite.sortingOrder = order;
    // BuildSheet asks for these names later, to find the sprites no section has shown.
    drawn_.insert(name);
    return sprite;
  }

  TextRenderer& Text(const std::string& text, float x, float y, float pixels, Color color,
                     TextAlign align = TextAlign::Center, TextVerticalAnchor anchor = TextVerticalAnchor::Top,
                     const std::string& family = kCaptionFont, bool bold = false) {
    auto& object = engine_.CreateObject("Text");
    object.transform.SetLocalPosition(At(x, y));
    auto& label = object.AddComponent<TextRenderer>(text);
    label.fontFamily = family;
    label.fontSize = pixels;
    label.characterSize = 1.0f;
    label.color = color;
    label.alignment = align;
    label.anchor = anchor;
    label.bold = bold;
    label.sortingLayer = Labels;
    return label;
  }

  void Heading(const std::string& text, float x, float y) {
    Text(text, x, y, 17.0f, kHeadingColor, TextAlign::Left, TextVerticalAnchor::Top, kCaptionFont, true);
  }

  // Rasterizes the text just to learn its width, so call it for layout, not every frame. Text that
  // gives no image counts as zero wide.
  static float TextWidth(const std::string& text, float pixels, const std::string& family = kCaptionFont) {
    TextStyle style;
    style.family = family;
    style.pixelSize = pixels;
    const auto image = TextRasterizer::Shared().Render(text, style);
    return image ? static_cast<float>(image->width) : 0.0f;
  }

  // An SVG whose aspect can't be read counts as square, so the layout goes on with a usable width.
  static float Aspect(const std::string& sprite) {
    const Expected<float> aspect = SvgAspect(SpritePath(sprite));
    return aspect && *aspect > 0.0f ? *aspect : 1.0f;
  }

  // Knows only what was placed before the call; cells still waiting in a list don't count.
  bool Drawn(const std::string& sprite) const { return drawn_.contains(sprite); }

 private:
  Engine& engine_;
  std::set<std::string> drawn_;
};

// A blob assembled as the game draws it: the tinted body, the face over it
// untinted, and the optional parts placed by the blob layout.
struct BlobParts {
  bool thorn = false;
  bool thornRing = false;
  bool teeth = false;
  bool crown = false;
};

// Parts may be created in any order, since their sorting order decides what covers what. An empty
// face leaves the body bare.
void AssembleBlob(Sheet& sheet, const ArtData& art, float x, float y, float diameter, Color tint,
                  const std::string& face, BlobParts parts = {}) {
  // Offsets point up while sheet y grows downwards, hence the minus.
  auto place = [&](const std::string& sprite, const Layout& l, Color c, int order) {
    sheet.Sprite(sprite, x + l.offset.x * diameter, y - l.offset.y * diameter, l.size * diameter, c, order);
  };
  if (parts.thornRing) place("blob/thorn_ring", art.thornRing, tint, Behind);
  if (parts.thorn) place("blob/thorn", art.thorn, tint, Behind);
  if (parts.teeth) {
    for (const float a : art.teeth.angles) {
      // With a diameter of 52, a radius of 0.5 and an angle of 90 degrees, the tooth sits 26
      // pixels straight above the centre. The same angle also turns the picture, so each tooth is
      // rotated along with its place on the circle.
      const float r = glm::radians(a);
      const float d = art.teeth.radius * diameter;
      sheet.Sprite("blob/tooth", x + std::cos(r) * d, y - std::sin(r) * d, art.teeth.size * diameter, tint, Behind, a);
    }
  }
  sheet.Sprite("blob/body", x, y, diameter, tint, Body);
  if (!face.empty()) place(face, art.face, Color::White(), Face);
  if (parts.crown) place("blob/crown", art.crown, Color::White(), OnTop);
}

// One captioned picture of a wrapping row.
struct Cell {
  std::string sprite;
  std::string caption;
  float height;  // of the picture
  Color tint = Color::White();
  int repeat = 1;  // tiles: drawn repeat x repeat times, filling the same height
};

constexpr float kCellGap = 12.0f;

// A caption wider than its picture widens the cell, so neighbouring captions don't run into each
// other.
float CellWidth(const Cell& cell, float captionPixels) {
  return std::max(cell.height * Sheet::Aspect(cell.sprite), Sheet::TextWidth(cell.caption, captionPixels));
}

// Lays cells left to right from x0, wrapping before x1; pictures sit centred
// in rows boxHeight tall with their captions under them. Returns the y under
// the last row.
float FlowCells(Sheet& sheet, const std::vector<Cell>& cells, float x0, float x1, float top, float boxHeight,
                float captionPixels) {
  // The 16 is the gap of 4 above the caption plus 12 below it: a box of 84 with captions of 12
  // makes rows of 112.
  const float rowHeight = boxHeight + captionPixels + 16.0f;
  float x = x0;
  float y = top;
  for (const Cell& cell : cells) {
    const float cellWidth = CellWidth(cell, captionPixels);
    // The first cell of a row stays even when it is too wide; wrapping it would only leave an
    // empty row.
    if (x > x0 && x + cellWidth > x1) {
      x = x0;
      y += rowHeight;
    }
    const float centre = x + cellWidth * 0.5f;
    // With a height of 70 and repeat 2, each tile is 35 tall and the rows sit 17.5 above and below
    // the centre, so the copies touch.
    const float tile = cell.height / static_cast<float>(cell.repeat);
    const float tileWidth = tile * Sheet::Aspect(cell.sprite);
    for (int row = 0; row < cell.repeat; ++row) {
      for (int column = 0; column < cell.repeat; ++column) {
        const float dx = (static_cast<float>(column) - static_cast<float>(cell.repeat - 1) * 0.5f) * tileWidth;
        const float dy = (static_cast<float>(row) - static_cast<float>(cell.repeat - 1) * 0.5f) * tile;
        sheet.Sprite(cell.sprite, centre + dx, y + boxHeight * 0.5f + dy, tile, cell.tint);
      }
    }
    sheet.Text(cell.caption, centre, y + boxHeight + 4.0f, captionPixels, kCaptionColor);
    x += cellWidth + kCellGap;
  }
  // Without cells this still takes up one row, so the next section starts at the same place as
  // after a single row.
  return y + rowHeight;
}

// Every SVG under the sprites folder, as sprite names, sorted.
std::vector<std::string> SpriteFiles() {
  std::vector<std::string> names;
  const std::filesystem::path root = DataRoot() / "sprites";
  std::error_code error;
  // The error code keeps a missing folder from throwing: the loop doesn't start, a warning is
  // logged and the list is empty. An error on the way ends the walk and keeps the names found so
  // far.
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file() || it->path().extension() != ".svg") continue;
    names.push_back(SpriteName(std::filesystem::relative(it->path(), root).generic_string()));
  }
  if (error) Log::Warn("cannot list the sprites under {}: {}", root.string(), error.message());
  // Directory order is unspecified; sorting gives the same sheet on every machine.
  std::sort(names.begin(), names.end());
  return names;
}

// Goes by the first slash, so "ui/a/b" counts as in "ui". An empty folder picks the names without
// a slash.
std::vector<std::string> InFolder(const std::vector<std::string>& names, const std::string& folder) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    const auto slash = name.find('/');
    const std::string parent = slash == std::string::npos ? std::string() : name.substr(0, slash);
    if (parent == folder) out.push_back(name);
  }
  return out;
}

// Goes by the last slash, unlike InFolder, so the caption is the bare file name at any depth.
std::string FileCaption(const std::string& sprite) {
  const auto slash = sprite.rfind('/');
  return slash == std::string::npos ? sprite : sprite.substr(slash + 1);
}

void BuildSheet(Engine& engine, Camera& camera, const ArtData& art) {
  camera.backgroundColor = art.background;
  Sheet sheet(engine);
  const std::vector<std::string> files = SpriteFiles();
  // Wraps around, so callers may pass any index whatever the palette's length.
  const auto colour = [&art](size_t i) { return art.palette[i % art.palette.size()]; };
  const float right = kSheetWidth - kMargin;

  sheet.Text("Orbivore · art sheet", kMargin, 14.0f, 24.0f, kHeadingColor, TextAlign::Left,
             TextVerticalAnchor::Top, kCaptionFont, true);
  sheet.Text(std::to_string(files.size()) + " sprites · " + std::to_string(art.skins.size()) + " skins · " +
                 std::to_string(art.palette.size()) + " palette colours · " + std::to_string(art.fonts.size()) +
                 " fonts · " + std::to_string(art.flags.size()) + " flags",
             right, 20.0f, 14.0f, kNoteColor, TextAlign::Right, TextVerticalAnchor::Top);

  // Skins: a column each, the face on the tinted body in three palette
  // colours spread over the palette.
  sheet.Heading("Skins: face over the tinted body, three palette colours each", kMargin, 52.0f);
  {
    // At least one column, so that a sheet without skins doesn't divide by zero.
    const size_t count = std::max<size_t>(art.skins.size(), 1);
    const float column = (right - kMargin) / static_cast<float>(count);
    const float diameter = std::min(64.0f, column - 12.0f);
    // A palette of 12 gives a step of 4, so the first skin takes colours 0, 4 and 8. With fewer
    // than three colours the step is 1 and the colours repeat.
    const size_t step = std::max<size_t>(art.palette.size() / 3, 1);
    for (size_t i = 0; i < art.skins.size(); ++i) {
      const float x = kMargin + column * (static_cast<float>(i) + 0.5f);
      for (size_t k = 0; k < 3; ++k) {
        // Centres lie at 110, 182 and 254; the lowest body ends at 286 at most, just above the
        // names at 290.
        AssembleBlob(sheet, art, x, 110.0f + static_cast<float>(k) * 72.0f, diameter, colour(i + k * step),
                     art.skins[i].sprite);
      }
      sheet.Text(art.skins[i].caption, x, 290.0f, 13.0f, kCaptionColor, TextAlign::Center,
                 TextVerticalAnchor::Top, kCaptionFont, true);
      sheet.Text(art.skins[i].note, x, 307.0f, 12.0f, kNoteColor);
    }
  }

  // Blob parts alone, then assembled.
  float y = 336.0f;
  sheet.Heading("Blob parts", kMargin, y);
  std::vector<Cell> parts;
  const Color partTint = colour(6);
  for (const std::string& name : InFolder(files, "blob")) {
    const float height = name == "blob/tooth" ? 36.0f : name == "blob/thorn_ring" ? 76.0f : 62.0f;
    parts.push_back({name, FileCaption(name), height, IsTinted(name) ? partTint : Color::White()});
  }
  float x = kMargin;
  const float partsTop = y + 28.0f;
  constexpr float kPartsBox = 84.0f;
  // Adds up the same widths and gaps as FlowCells, so x ends one gap past the last cell. As the
  // right limit it keeps the parts in a single row, and the assembled blobs start from it.
  for (const Cell& cell : parts) x += CellWidth(cell, 12.0f) + kCellGap;
  FlowCells(sheet, parts, kMargin, x, partsTop, kPartsBox, 12.0f);

  // Assembled: crest, teeth and crown; and the ring thorn.
  const std::string face = art.skins.empty() ? std::string() : art.skins.front().sprite;
  // The crown reaches highest: its top sits at the top of the row.
  const float d = 52.0f;
  // Solves for the centre from the crown's top, which lies (offset.y + size / 2) diameters higher,
  // so that the top lands 2 pixels below partsTop.
  const float blobY = partsTop + 2.0f + (art.crown.offset.y + art.crown.size * 0.5f) * d;
  // Half the caption's width to the right, so the centred caption begins at x and stays clear of
  // the parts.
  const float withCrest = x + Sheet::TextWidth("thorn, teeth, crown", 12.0f) * 0.5f;
  AssembleBlob(sheet, art, withCrest, blobY, d, colour(0), face, {.thorn = true, .teeth = true, .crown = true});
  sheet.Text("thorn, teeth, crown", withCrest, partsTop + kPartsBox + 4.0f, 12.0f, kCaptionColor);
  const float withRing = withCrest + 120.0f;
  // The sixth skin varies the face; shorter lists reuse the first one, or no face when there are
  // none.
  AssembleBlob(sheet, art, withRing, blobY, d, colour(4), art.skins.size() > 5 ? art.skins[5].sprite : face,
               {.thornRing = true});
  sheet.Text("with thorn_ring", withRing, partsTop + kPartsBox + 4.0f, 12.0f, kCaptionColor);
  x = withRing + 80.0f;

  // The arena, food in palette colours.
  sheet.Heading("Arena", x, y);
  std::vector<Cell> arena;
  // Counts only the tinted sprites, so food takes palette colours 0, 2, 4 and so on, whatever
  // untinted pictures lie between.
  size_t tinted = 0;
  for (const std::string& name : InFolder(files, "arena")) {
    const bool edge = name == "arena/border" || name == "arena/border_corner";
    const float height = edge ? 32.0f : name.starts_with("arena/food_") ? 44.0f : 70.0f;
    arena.push_back({name, FileCaption(name), height, IsTinted(name) ? colour(tinted++ * 2) : Color::White(),
                     name == "arena/background" ? 2 : 1});
  }
  // Wraps back to x, not to the margin, so later rows stay right of the blob parts. The top, box
  // and caption size match the parts row, so the returned y is below that row too.
  y = FlowCells(sheet, arena, x, right, partsTop, kPartsBox, 12.0f);

  // UI: icons, backgrounds, the joystick and the game icon.
  y += 4.0f;
  sheet.Heading("UI and the game icon", kMargin, y);
  std::vector<Cell> ui;
  constexpr float kIcon = 52.0f;
  for (const std::string& name : InFolder(files, "")) ui.push_back({name, FileCaption(name), kIcon});
  for (const std::string& name : InFolder(files, "ui")) {
    ui.push_back({name, FileCaption(name), kIcon, IsTinted(name) ? colour(7) : Color::White()});
  }
  // Anything the sections above and below do not show still gets its place.
  std::set<std::string> listed;
  // Skins are drawn already, but the flags come later and the UI cells are not placed yet. Without
  // these names, flags would show up twice and UI pictures would be added again.
  for (const Named& n : art.skins) listed.insert(n.sprite);
  for (const Named& n : art.flags) listed.insert(n.sprite);
  for (const Cell& cell : ui) listed.insert(cell.sprite);
  for (const std::string& name : files) {
    // The caption is the full name here, since these sprites can come from any folder.
    if (!sheet.Drawn(name) && !listed.contains(name)) ui.push_back({name, name, kIcon});
  }
  y = FlowCells(sheet, ui, kMargin, right, y + 28.0f, kIcon + 8.0f, 11.0f);

  // Nameplate fonts in three columns, each with the same Latin and CJK nickname.
  y += 4.0f;
  sheet.Heading("Nameplate fonts", kMargin, y);
  {
    // Rounds up, and the fonts fill each column downwards: 7 fonts make 3 rows, and the one at
    // index 4 goes to column 1, row 1.
    const size_t rows = (art.fonts.size() + 2) / 3;
    const float columnWidth = (right - kMargin) / 3.0f;
    const float top = y + 30.0f;
    for (size_t i = 0; i < art.fonts.size(); ++i) {
      const Font& font = art.fonts[i];
      const float fx = kMargin + columnWidth * static_cast<float>(i / std::max<size_t>(rows, 1));
      const float fy = top + 46.0f * static_cast<float>(i % std::max<size_t>(rows, 1)) + 16.0f;
      sheet.Text(font.name + " · " + font.display, fx, fy - 8.0f, 13.0f, kCaptionColor, TextAlign::Left,
                 TextVerticalAnchor::Middle, kCaptionFont, true);
      sheet.Text(font.family, fx, fy + 9.0f, 11.0f, kNoteColor, TextAlign::Left, TextVerticalAnchor::Middle);
      auto& nick = sheet.Text(kNickname, fx + 160.0f, fy, 28.0f, Darker(colour(i), 0.62f), TextAlign::Left,
                              TextVerticalAnchor::Middle, font.family, true);
      // Has to match the label's family, size and weight, or the count would be for other text
      // than the one shown. Missing glyphs only cause a warning; the sample stays on the sheet.
      TextStyle style;
      style.family = font.family;
      style.pixelSize = nick.fontSize;
      style.bold = true;
      if (const int missing = TextRasterizer::Shared().MissingGlyphs(kNickname, style); missing > 0) {
        Log::Warn("font {} ({}) shows {} characters of the sample nickname as boxes", font.name, font.family, missing);
      }
    }
    y = top + 46.0f * static_cast<float>(rows);
  }

  // Flags in the language list's order.
  y += 8.0f;
  sheet.Heading("Flags, in the language list's order", kMargin, y);
  std::vector<Cell> flags;
  for (const Named& flag : art.flags) flags.push_back({flag.sprite, flag.caption, 70.0f});
  FlowCells(sheet, flags, kMargin, right, y + 28.0f, 74.0f, 13.0f);
}

}  // namespace

// The camera and its fitting are set up before the data is read, so a failure can still be shown.
void BuildSampleArt(Engine& engine) {
  Engine::BuildScope scope(engine);
  auto& cameraObject = engine.CreateObject("Main Camera");
  cameraObject.transform.SetLocalPosition({0.0f, 0.0f, -10.0f});
  auto& camera = cameraObject.AddComponent<Camera>();
  camera.orthographicSize = kSheetHeight * 0.5f;
  cameraObject.AddComponent<SheetFit>().camera = &camera;
  try {
    // LoadArt finishes before BuildSheet starts, so an error in art.json leaves no half-built
    // sheet behind the message.
    BuildSheet(engine, camera, LoadArt());
  } catch (const DataError& e) {
    Log::Error("the art sheet cannot be built: {}", e.what());
    auto& message = engine.CreateObject("Error");
    auto& text = message.AddComponent<TextRenderer>(std::string("art.json: ") + e.what());
    text.characterSize = 1.0f;
    text.fontSize = 20.0f;
    text.color = {0.8f, 0.2f, 0.2f, 1.0f};
  }
}

}  // namespace orb
