/*
 * Turns JSON text into typed, checked values. LoadData reads a file and ParseData parses it into a
 * block that the DataObjects of one document share. A typed getter goes through Field, which
 * records the key as asked for; the getter then checks type and range and throws a DataError at
 * the first problem. Object and Objects hand out child readers that add their own entries to the
 * shared record. Finish walks those entries and rejects keys nobody asked for, so it belongs after
 * the last read.
 */
#include "platform/core/Data.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/core/Log.h"

namespace orb {

using nlohmann::json;

// The readers' node pointers lead into root, so root must not change once parsed; the shared_ptr
// in each reader keeps it alive.
struct DataObject::Shared {
  std::string file;
  json root;
  // One entry per reader constructed, not per JSON node: calling Object("a") twice gives two
  // separate read sets, and Finish checks each by itself.
  struct Entry {
    const json* node;
    std::string path;
    std::set<std::string, std::less<>> read;
  };
  // Grows by push_back, which may move the entries, so readers keep an index and not a pointer. A
  // parent stands before its descendants.
  std::vector<Entry> objects;
};

namespace {

std::filesystem::path& Root() {
  static std::filesystem::path root = "data";
  return root;
}

// Appends v to out until out holds about budget bytes. Walks only as far as it
// quotes, so a huge or deep value costs no more than a small one.
void Quote(const json& v, std::string& out, size_t budget) {
  // The budget is tested before a piece is added, not after, so the result may run somewhat over
  // it.
  if (out.size() >= budget) return;
  if (v.is_array() || v.is_object()) {
    out += v.is_array() ? '[' : '{';
    bool first = true;
    for (auto it = v.begin(); it != v.end() && out.size() < budget; ++it) {
      if (!first) out += ", ";
      first = false;
      // Dumping the key as a JSON string gives it quotes and escapes.
      if (v.is_object()) out += json(it.key()).dump() + ": ";
      Quote(*it, out, budget);
    }
    if (out.size() < budget) out += v.is_array() ? ']' : '}';
    return;
  }
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    // Compared with the whole budget, not with what is left of it, so a shorter string is quoted
    // in full.
    if (s.size() > budget) {
      // Cut on a character boundary: the text stays valid UTF-8.
      size_t cut = budget;
      while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
      // s[cut] is the first byte left out; while it continues a character, the cut moves back to
      // that character's start. dump() throws on broken UTF-8, which would replace the intended
      // message.
      out += json(s.substr(0, cut)).dump();
      return;
    }
  }
  out += v.dump();
}

// Quote bounds the walk over the value, and ShortQuote then trims what ran over.
std::string Describe(const json& value) {
  std::string text;
  Quote(value, text, kQuoteBytes);
  return ShortQuote(text);
}

// Gives an empty text when no limit is set; Ints relies on that to choose its own wording.
std::string LimitsText(const Limits& limits) {
  if (limits.min && limits.max) return fmt::format("must be between {} and {}", *limits.min, *limits.max);
  if (limits.min) {
    return limits.minExclusive ? fmt::format("must be greater than {}", *limits.min)
                               : fmt::format("must be at least {}", *limits.min);
  }
  if (limits.max) return fmt::format("must be at most {}", *limits.max);
  return {};
}

// The comparisons are negated so that NaN fails whichever limit is set. At 0, AtLeast(0) passes
// and Above(0) fails.
bool Within(double v, const Limits& limits) {
  if (limits.min && (limits.minExclusive ? !(v > *limits.min) : !(v >= *limits.min))) return false;
  if (limits.max && !(v <= *limits.max)) return false;
  return true;
}

// 1-based line and column of a byte offset.
std::pair<size_t, size_t> LineColumn(std::string_view text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}

}  // namespace

// Affects later LoadData calls; objects already loaded keep their data and file name.
void SetDataRoot(std::filesystem::path root) { Root() = std::move(root); }
const std::filesystem::path& DataRoot() { return Root(); }

namespace {

// Offset of the first bracket nested deeper than the limit, if any. Strings
// are skipped, escapes included; the parser reports what else is wrong.
std::optional<size_t> TooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 64, the 64th open bracket passes and the 65th is reported.
      if (++depth > kMaxDataDepth) return i;
    } else if (c == ']' || c == '}') {
      // May drop below zero on a stray closing bracket; the parser then rejects the text.
      --depth;
    }
  }
  return std::nullopt;
}

// nlohmann's messages quote the token they stopped at ("last read: '...'",
// "number overflow parsing '...'") whole, however long it is: the quote is
// cut to its first kQuoteBytes bytes, on a character boundary.
std::string ShortenQuote(std::string what) {
  // From the first quote mark to the last, so apostrophes inside the quoted token stay part of it.
  const size_t open = what.find('\'');
  const size_t close = what.rfind('\'');
  // With a single quote mark both searches find the same place, and the message is returned
  // unchanged.
  if (open == std::string::npos || close <= open) return what;
  return what.substr(0, open + 1) + ShortQuote(std::string_view(what).substr(open + 1, close - open - 1)) +
         what.substr(close);
}

}  // namespace

json ParseJsonText(std::string_view text, const std::string& fileName) {
  // Comes before parsing, so no tree deeper than the limit is built, which also bounds the
  // recursion in Quote.
  if (const auto at = TooDeep(text)) {
    const auto [line, column] = LineColumn(text, *at);
    throw DataError(
        fmt::format("{}:{}:{}: not valid JSON: nested deeper than {} levels", fileName, line, column, kMaxDataDepth));
  }
  try {
    return json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    // The parser counts bytes from 1, and 0 stands for no position, so 1 is taken off except at 0.
    const auto [line, column] = LineColumn(text, e.byte == 0 ? 0 : e.byte - 1);
    std::string what = e.what();
    // Keep nlohmann's explanation, drop its own position prefix.
    if (const size_t colon = what.find(": "); colon != std::string::npos) what = what.substr(colon + 2);
    throw DataError(fmt::format("{}:{}:{}: not valid JSON: {}", fileName, line, column, ShortenQuote(what)));
  } catch (const json::exception& e) {
    // A number too large for a double, and whatever else the parser refuses.
    std::string what = e.what();
    // Drops the library's bracketed exception id. These exceptions carry no byte position, so the
    // message names the file alone.
    if (const size_t bracket = what.find("] "); bracket != std::string::npos) what = what.substr(bracket + 2);
    throw DataError(fmt::format("{}: not valid JSON: {}", fileName, ShortenQuote(what)));
  }
}

DataObject ParseData(std::string_view text, std::string fileName) {
  auto shared = std::make_shared<DataObject::Shared>();
  // fileName is empty-handed after the move; everything below uses shared->file.
  shared->file = std::move(fileName);
  shared->root = ParseJsonText(text, shared->file);
  if (!shared->root.is_object()) {
    throw DataError(fmt::format("{}: the file must hold a JSON object", shared->file));
  }
  // Taken before the move: in one call, the order of evaluating the arguments is not fixed, and
  // shared could already be null. The block itself stays where it is.
  const json* root = &shared->root;
  return DataObject(std::move(shared), root, "");
}

DataObject LoadData(std::string_view name) {
  const std::filesystem::path file = Root() / std::string(name);
  // Binary mode leaves line ends untouched, so byte offsets in errors match the file.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw DataError(fmt::format("{}: cannot be read", file.string()));
  std::stringstream buffer;
  buffer << in.rdbuf();
  return ParseData(buffer.str(), file.string());
}

DataObject::DataObject(std::shared_ptr<Shared> shared, const json* node, std::string path)
    : shared_(std::move(shared)), node_(node), path_(std::move(path)) {
  // Taken before the push, so it is the new entry's place. Copying a DataObject adds no entry: the
  // copy shares the index and so the read set.
  index_ = shared_->objects.size();
  shared_->objects.push_back({node_, path_, {}});
}

const std::string& DataObject::File() const { return shared_->file; }

// Key "b" gives "a.b" under path "a" and plain "b" at the root, whose path is empty.
std::string DataObject::FieldPath(std::string_view key) const {
  return path_.empty() ? std::string(key) : fmt::format("{}.{}", path_, key);
}

void DataObject::Fail(std::string_view key, std::string_view rule) const {
  throw DataError(fmt::format("{}: field '{}': {}", shared_->file, FieldPath(key), rule));
}

// Const readers still change the shared record here, so two threads must not read one document at
// the same time without locking.
void DataObject::MarkRead(std::string_view key) const { shared_->objects[index_].read.emplace(key); }

// Asking counts as reading: Finish accepts the key afterwards, even if its value was never fetched
// or checked.
bool DataObject::Has(std::string_view key) const {
  MarkRead(key);
  return node_->contains(key);
}

// The reference points into the shared tree. A key holding null counts as present and is left to
// the caller's type check.
const json& DataObject::Field(std::string_view key) const {
  MarkRead(key);
  const auto it = node_->find(key);
  if (it == node_->end()) Fail(key, "is missing");
  return *it;
}

namespace {
// Whole numbers beyond the signed 64-bit range arrive as unsigned; they must
// not wrap into small negative values on the way.
bool FitsInt64(const json& v) {
  // Parsed non-negative whole numbers are stored unsigned. 9223372036854775808, one above
  // INT64_MAX, gives false here.
  return !v.is_number_unsigned() || v.get<unsigned long long>() <= static_cast<unsigned long long>(INT64_MAX);
}
// The largest finite float, held as a double so that values are compared before they are narrowed.
constexpr double kFloatMax = 3.4028234663852886e38;
}  // namespace

int DataObject::Int(std::string_view key, Limits limits) const {
  const json& v = Field(key);
  // Goes by how the number is written: 3 passes, while 3.0 is parsed as floating point and
  // refused.
  if (!v.is_number_integer()) Fail(key, fmt::format("must be a whole number (got {})", Describe(v)));
  // Must precede the conversion to long long, which would wrap a larger value.
  if (!FitsInt64(v)) Fail(key, fmt::format("must fit a 32-bit integer (got {})", Describe(v)));
  const long long n = v.get<long long>();
  if (n < INT32_MIN || n > INT32_MAX) Fail(key, fmt::format("must fit a 32-bit integer (got {})", n));
  // A 32-bit integer converts to double exactly, so the limits lose no precision.
  if (!Within(static_cast<double>(n), limits)) Fail(key, fmt::format("{} (got {})", LimitsText(limits), n));
  return static_cast<int>(n);
}

float DataObject::Float(std::string_view key, Limits limits) const {
  const json& v = Field(key);
  if (!v.is_number()) Fail(key, fmt::format("must be a number (got {})", Describe(v)));
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > kFloatMax) Fail(key, fmt::format("must fit a float (got {})", Describe(v)));
  // Limits apply to the double as read, before rounding to float.
  if (!Within(d, limits)) Fail(key, fmt::format("{} (got {})", LimitsText(limits), d));
  return static_cast<float>(d);
}

bool DataObject::Bool(std::string_view key) const {
  const json& v = Field(key);
  if (!v.is_boolean()) Fail(key, fmt::format("must be true or false (got {})", Describe(v)));
  return v.get<bool>();
}

std::string DataObject::String(std::string_view key, bool allowEmpty) const {
  const json& v = Field(key);
  if (!v.is_string()) Fail(key, fmt::format("must be a string (got {})", Describe(v)));
  std::string s = v.get<std::string>();
  if (s.empty() && !allowEmpty) Fail(key, "must not be empty");
  return s;
}

namespace {
float Channel(const DataObject& owner, std::string_view key, const json& v) {
  // The type test comes first because get<double>() throws the library's own exception on a
  // string, without file or field.
  if (!v.is_number() || v.get<double>() < 0.0 || v.get<double>() > 1.0) {
    owner.Fail(key, fmt::format("colour channels must be numbers in [0, 1] (got {})", Describe(v)));
  }
  return v.get<float>();
}
}  // namespace

Color DataObject::ColorValue(std::string_view key) const {
  const json& v = Field(key);
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) {
    Fail(key, fmt::format("must be a colour [r, g, b, a] (got {})", Describe(v)));
  }
  Color c;
  c.r = Channel(*this, key, v[0]);
  c.g = Channel(*this, key, v[1]);
  c.b = Channel(*this, key, v[2]);
  // Three channels mean opaque: [1, 0.5, 0] gets alpha 1.
  c.a = v.size() == 4 ? Channel(*this, key, v[3]) : 1.0f;
  return c;
}

glm::vec2 DataObject::Vec2(std::string_view key) const {
  const json& v = Field(key);
  // The size is tested before v[0] and v[1] are touched, since indexing a const array past its end
  // is undefined.
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() ||
      std::fabs(v[0].get<double>()) > kFloatMax || std::fabs(v[1].get<double>()) > kFloatMax) {
    Fail(key, fmt::format("must be a pair [x, y] of numbers (got {})", Describe(v)));
  }
  return {v[0].get<float>(), v[1].get<float>()};
}

namespace {
// Hands v back so the check can sit in a range-for header; the reference leads into the shared
// tree, so it outlives the loop.
const json& ArrayField(const DataObject& owner, const json& v, std::string_view key) {
  if (!v.is_array()) owner.Fail(key, fmt::format("must be a list (got {})", Describe(v)));
  return v;
}
}  // namespace

std::vector<int> DataObject::Ints(std::string_view key, Limits limits) const {
  std::vector<int> out;
  for (const json& v : ArrayField(*this, Field(key), key)) {
    if (!v.is_number_integer() || !FitsInt64(v)) {
      Fail(key, fmt::format("entries must be 32-bit whole numbers (got {})", Describe(v)));
    }
    const long long n = v.get<long long>();
    if (n < INT32_MIN || n > INT32_MAX || !Within(static_cast<double>(n), limits)) {
      // The limits' wording wins when there is one: 5 under Between(1, 3) reads "entries must be
      // between 1 and 3 (got 5)".
      Fail(key, fmt::format("entries {} (got {})", LimitsText(limits).empty() ? "must fit 32 bits" : LimitsText(limits), n));
    }
    out.push_back(static_cast<int>(n));
  }
  return out;
}

std::vector<float> DataObject::Floats(std::string_view key, Limits limits) const {
  std::vector<float> out;
  for (const json& v : ArrayField(*this, Field(key), key)) {
    if (!v.is_number() || std::fabs(v.get<double>()) > kFloatMax) {
      Fail(key, fmt::format("entries must be numbers that fit a float (got {})", Describe(v)));
    }
    if (!Within(v.get<double>(), limits)) Fail(key, fmt::format("entries {} (got {})", LimitsText(limits), v.get<double>()));
    out.push_back(v.get<float>());
  }
  return out;
}

// Empty entries pass, unlike in String, which refuses them by default.
std::vector<std::string> DataObject::Strings(std::string_view key) const {
  std::vector<std::string> out;
  for (const json& v : ArrayField(*this, Field(key), key)) {
    if (!v.is_string()) Fail(key, fmt::format("entries must be strings (got {})", Describe(v)));
    out.push_back(v.get<std::string>());
  }
  return out;
}

std::vector<Color> DataObject::Colors(std::string_view key) const {
  std::vector<Color> out;
  for (const json& v : ArrayField(*this, Field(key), key)) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) {
      Fail(key, fmt::format("entries must be colours [r, g, b, a] (got {})", Describe(v)));
    }
    Color c;
    c.r = Channel(*this, key, v[0]);
    c.g = Channel(*this, key, v[1]);
    c.b = Channel(*this, key, v[2]);
    c.a = v.size() == 4 ? Channel(*this, key, v[3]) : 1.0f;
    out.push_back(c);
  }
  return out;
}

DataObject DataObject::Object(std::string_view key) const {
  const json& v = Field(key);
  if (!v.is_object()) Fail(key, fmt::format("must be an object (got {})", Describe(v)));
  // The parent marks just this key; fields inside must be read through the returned object, whose
  // new entry makes Finish check them.
  return DataObject(shared_, &v, FieldPath(key));
}

std::vector<DataObject> DataObject::Objects(std::string_view key) const {
  std::vector<DataObject> out;
  const json& list = ArrayField(*this, Field(key), key);
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_object()) Fail(key, fmt::format("entries must be objects (got {})", Describe(list[i])));
    // The index becomes part of the path, so a field of the third entry is reported like
    // "list[2].name".
    out.push_back(DataObject(shared_, &list[i], fmt::format("{}[{}]", FieldPath(key), i)));
  }
  return out;
}

bool IsSpriteName(std::string_view name) {
  if (name.empty() || name.size() > 200) return false;
  size_t start = 0;
  // The <= lets a trailing '/' show up: for "a/" start reaches 2, the size, and the empty part is
  // refused. For "a/b" start goes 0, 2, 4 and the loop ends.
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    // An empty part covers a leading or doubled '/'; the dot test covers "." and "..".
    if (part.empty() || part.front() == '.') return false;
    for (const char c : part) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '-' || c == '.';
      if (!plain) return false;
    }
    start = end + 1;
  }
  return true;
}

namespace {
// "blob/body.svg" -> "blob/body", checked.
std::string CheckedSprite(const DataObject& owner, std::string_view key, const json& v) {
  if (!v.is_string()) owner.Fail(key, fmt::format("must be a sprite name (got {})", Describe(v)));
  std::string name = v.get<std::string>();
  constexpr std::string_view ext = ".svg";
  // The ending is optional and taken off once: "a.svg.svg" becomes "a.svg". A bare ".svg" is left
  // as it is and then fails for its leading dot.
  if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
    name.resize(name.size() - ext.size());
  }
  if (!IsSpriteName(name)) {
    owner.Fail(key, fmt::format("must name a sprite under the sprite folder, like \"blob/body.svg\" (got {})",
                                Describe(v)));
  }
  return name;
}
}  // namespace

std::string DataObject::Sprite(std::string_view key) const { return CheckedSprite(*this, key, Field(key)); }

std::vector<std::string> DataObject::Sprites(std::string_view key) const {
  std::vector<std::string> out;
  for (const json& v : ArrayField(*this, Field(key), key)) out.push_back(CheckedSprite(*this, key, v));
  return out;
}

// The fallback serves absent keys alone; a present null or wrong type still throws.
int DataObject::IntOr(std::string_view key, int fallback, Limits limits) const {
  return Has(key) ? Int(key, limits) : fallback;
}

float DataObject::FloatOr(std::string_view key, float fallback, Limits limits) const {
  return Has(key) ? Float(key, limits) : fallback;
}

std::string DataObject::StringOr(std::string_view key, std::string fallback) const {
  // Passes allowEmpty, so an empty string that is present is returned and not replaced by the
  // fallback.
  return Has(key) ? String(key, true) : fallback;
}

void DataObject::Finish() const {
  // Walk every object read through this one (they were recorded after it).
  for (size_t i = index_; i < shared_->objects.size(); ++i) {
    const Shared::Entry& entry = shared_->objects[i];
    // An empty path means the root, under which every entry falls, so the prefix test is skipped.
    if (i != index_ && !path_.empty()) {
      // Only this object's own descendants: "a.b" and "a[0]" belong to "a", "ab" does not.
      const bool below = entry.path.size() > path_.size() && entry.path.compare(0, path_.size(), path_) == 0 &&
                         (entry.path[path_.size()] == '.' || entry.path[path_.size()] == '[');
      if (!below) continue;
    }
    for (const auto& [name, value] : entry.node->items()) {
      // A nested object counts here by its key; its own fields are checked at the entry its reader
      // added, if it was read as an object.
      if (!entry.read.count(name)) {
        const std::string field = entry.path.empty() ? name : fmt::format("{}.{}", entry.path, name);
        throw DataError(fmt::format("{}: field '{}': is not a known field", shared_->file, field));
      }
    }
  }
}

}  // namespace orb
