#pragma once
// Scene data: the values the game reads but never sets, kept as JSON files
// under the data folder. Readers check types and limits; every problem is a
// DataError whose message names the file, the field and the rule broken.
// Fields nobody read are reported by Finish(), since they are usually typos.
//
//   DataObject arena = LoadData("arena.json");
//   settings.playerCount = arena.Int("playerCount", AtLeast(10));
//   settings.areaRangeX  = arena.Vec2("areaRangeX");
//   arena.Finish();
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/core/Color.h"

namespace orb {

class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Numeric limits of a field. Build with AtLeast, Above, AtMost, Between.
struct Limits {
  std::optional<double> min;
  std::optional<double> max;
  bool minExclusive = false;
};
inline Limits AtLeast(double v) { return {v, std::nullopt, false}; }
inline Limits Above(double v) { return {v, std::nullopt, true}; }
inline Limits AtMost(double v) { return {std::nullopt, v, false}; }
inline Limits Between(double lo, double hi) { return {lo, hi, false}; }

class DataObject {
 public:
  int Int(std::string_view key, Limits limits = {}) const;
  float Float(std::string_view key, Limits limits = {}) const;
  bool Bool(std::string_view key) const;
  std::string String(std::string_view key, bool allowEmpty = false) const;
  // [r, g, b, a] with each in [0, 1].
  Color ColorValue(std::string_view key) const;
  // [x, y].
  glm::vec2 Vec2(std::string_view key) const;

  std::vector<int> Ints(std::string_view key, Limits limits = {}) const;
  std::vector<float> Floats(std::string_view key, Limits limits = {}) const;
  std::vector<std::string> Strings(std::string_view key) const;
  std::vector<Color> Colors(std::string_view key) const;
  DataObject Object(std::string_view key) const;
  std::vector<DataObject> Objects(std::string_view key) const;
  // A sprite's name ("blob/body.svg" gives "blob/body"): a path under the
  // sprite folder, see IsSpriteName. Anything else is an error.
  std::string Sprite(std::string_view key) const;
  std::vector<std::string> Sprites(std::string_view key) const;

  bool Has(std::string_view key) const;
  // Optional fields: the fallback when absent, checked like the others when present.
  int IntOr(std::string_view key, int fallback, Limits limits = {}) const;
  float FloatOr(std::string_view key, float fallback, Limits limits = {}) const;
  std::string StringOr(std::string_view key, std::string fallback) const;

  // A rule of the caller's own, broken: throws with this object's file and field.
  [[noreturn]] void Fail(std::string_view key, std::string_view rule) const;
  // Throws for the first field of this object, or of any object read from
  // it, that no reader asked for.
  void Finish() const;

  const std::string& File() const;
  const std::string& Path() const { return path_; }

 private:
  struct Shared;
  friend DataObject LoadData(std::string_view name);
  friend DataObject ParseData(std::string_view text, std::string fileName);
  DataObject(std::shared_ptr<Shared> shared, const nlohmann::json* node, std::string path);
  const nlohmann::json& Field(std::string_view key) const;
  std::string FieldPath(std::string_view key) const;
  void MarkRead(std::string_view key) const;

  std::shared_ptr<Shared> shared_;
  const nlohmann::json* node_;
  std::string path_;
  size_t index_;  // this object's entry in shared_->objects
};

// A sprite name is a relative path under the sprite folder without its
// ".svg": plain names (letters, digits, '_', '-', '.', not starting with '.')
// joined by single '/'. No "..", no absolute path, no empty part.
bool IsSpriteName(std::string_view name);

// The folder scene data is read from ("data" unless --data says otherwise).
void SetDataRoot(std::filesystem::path root);
const std::filesystem::path& DataRoot();

// Reads and parses name (relative to the data root). A missing file or bad
// JSON is a DataError with the line and column of the fault.
DataObject LoadData(std::string_view name);
// The same for text in memory, reported under fileName (tests, tools).
DataObject ParseData(std::string_view text, std::string fileName);

// The JSON reader under every data file and language table. Arrays and objects
// may nest kMaxDataDepth deep; anything the text does wrong (bad syntax, a
// number beyond a double, deeper nesting) is a DataError naming fileName.
inline constexpr int kMaxDataDepth = 64;
nlohmann::json ParseJsonText(std::string_view text, const std::string& fileName);

}  // namespace orb
