// Scene data errors name the file, the field and the rule.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/Data.h"

namespace orb {
namespace {

// Checks that a mistake in a data file ends in one short DataError saying where it is and which
// rule it breaks. ErrorOf runs a read and returns that message, or "(no error)"; other exceptions
// pass through and fail the test. Readers are tried on small JSON texts given a file name. Each
// read also marks its field as known, and Finish then complains about a field nobody read, so it
// has to come last.
std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const DataError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(Data, ReadsTypedValuesWithinLimits) {
  DataObject d = ParseData(R"({"playerCount": 30, "minMass": 2.5, "name": "x", "range": [-90, 90],
                              "tint": [1, 0.5, 0, 1], "skins": [{"skinName": "Skin0"}]})",
                           "arena.json");
  EXPECT_EQ(d.Int("playerCount", AtLeast(10)), 30);
  EXPECT_FLOAT_EQ(d.Float("minMass", Above(0)), 2.5f);
  EXPECT_EQ(d.String("name"), "x");
  EXPECT_EQ(d.Vec2("range"), glm::vec2(-90, 90));
  EXPECT_EQ(d.ColorValue("tint"), (Color{1, 0.5f, 0, 1}));
  auto skins = d.Objects("skins");
  ASSERT_EQ(skins.size(), 1u);
  EXPECT_EQ(skins[0].String("skinName"), "Skin0");
  // Passes because each field was read, skinName inside the list included.
  EXPECT_NO_THROW(d.Finish());
}

TEST(Data, ErrorsNameFileFieldAndRule) {
  // Each field breaks a different rule, and the reads are independent: one failure does not spoil
  // the next.
  const DataObject d = ParseData(R"({"playerCount": 4, "minMass": 0, "speed": "fast", "tint": [2, 0, 0],
                                    "skins": [{"price": -1}]})",
                                 "arena.json");
  // The read is kept as a function so that it throws inside ErrorOf and not while the table is
  // built.
  struct Case {
    std::function<void()> read;
    std::string message;
  };
  const Case cases[] = {
      {[&] { d.Int("playerCount", AtLeast(10)); }, "arena.json: field 'playerCount': must be at least 10 (got 4)"},
      {[&] { d.Float("minMass", Above(0)); }, "arena.json: field 'minMass': must be greater than 0 (got 0)"},
      {[&] { d.Float("speed"); }, "arena.json: field 'speed': must be a number (got \"fast\")"},
      {[&] { d.Int("missing"); }, "arena.json: field 'missing': is missing"},
      {[&] { d.ColorValue("tint"); }, "arena.json: field 'tint': colour channels must be numbers in [0, 1] (got 2)"},
      {[&] { d.Objects("skins")[0].Int("price", AtLeast(0)); },
       "arena.json: field 'skins[0].price': must be at least 0 (got -1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.read), c.message);
}

TEST(Data, NumbersBeyondTheirTypeAreRefusedNotWrapped) {
  // The whole number is the largest 64-bit one; cut to 32 bits it would pass for -1. 1e300 fits a
  // double but not a float. The same limits hold inside lists and vectors.
  const DataObject d = ParseData(R"({"count": 18446744073709551615, "speed": 1e300, "at": [1e300, 0],
                                    "list": [18446744073709551615], "floats": [1e300]})",
                                 "x.json");
  EXPECT_EQ(ErrorOf([&] { d.Int("count"); }), "x.json: field 'count': must fit a 32-bit integer (got 18446744073709551615)");
  EXPECT_EQ(ErrorOf([&] { d.Float("speed"); }), "x.json: field 'speed': must fit a float (got 1e+300)");
  EXPECT_NE(ErrorOf([&] { d.Vec2("at"); }), "(no error)");
  EXPECT_NE(ErrorOf([&] { d.Ints("list"); }), "(no error)");
  EXPECT_NE(ErrorOf([&] { d.Floats("floats"); }), "(no error)");
}

TEST(Data, FinishOfAnInnerObjectLeavesSiblingsWithASimilarNameAlone) {
  // The name "a" also begins "ab", so matching unread fields by bare prefix would make a.Finish()
  // complain about ab.y.
  const DataObject d = ParseData(R"({"a": {"x": 1}, "ab": {"y": 2}})", "x.json");
  const DataObject a = d.Object("a");
  a.Int("x");
  d.Object("ab");  // read, but its field not yet
  EXPECT_NO_THROW(a.Finish());
  // The outer Finish does cover inner objects, and names the field by its full path.
  EXPECT_EQ(ErrorOf([&] { d.Finish(); }), "x.json: field 'ab.y': is not a known field");
}

TEST(Data, UnknownFieldsAreReported) {
  // Two fields stay unread, the misspelt one and inner.b, but Finish reports one at a time.
  const DataObject d = ParseData(R"({"playerCount": 30, "playrCount": 31, "inner": {"a": 1, "b": 2}})", "arena.json");
  d.Int("playerCount");
  d.Object("inner").Int("a");
  EXPECT_EQ(ErrorOf([&] { d.Finish(); }), "arena.json: field 'playrCount': is not a known field");
  // Asking whether a field exists counts as knowing it, so the next Finish moves on to inner.b.
  d.Has("playrCount");
  EXPECT_EQ(ErrorOf([&] { d.Finish(); }), "arena.json: field 'inner.b': is not a known field");
}

TEST(Data, BadJsonGivesLineAndColumn) {
  const std::string message = ErrorOf([] { ParseData("{\n  \"a\": 1,\n  \"b\": ]\n}", "menu.json"); });
  // The stray bracket is the eighth character of the third line; lines and columns both count from
  // 1.
  EXPECT_EQ(message.rfind("menu.json:3:8: not valid JSON", 0), 0u) << message;
  EXPECT_EQ(ErrorOf([] { ParseData("[1, 2]", "x.json"); }), "x.json: the file must hold a JSON object");
  // The data root is shared by the whole program, so it is put back below for the tests that
  // follow.
  SetDataRoot("/nonexistent-folder");
  EXPECT_EQ(ErrorOf([] { LoadData("engine.json"); }), "/nonexistent-folder/engine.json: cannot be read");
  SetDataRoot("data");
}


// Text no shipped file holds, but a damaged or hostile one may: each is one
// DataError naming the file, never an escaped library exception or a crash.
TEST(Data, HostileJsonIsAnErrorNamingTheFile) {
  // The expected text is only a part of the message. In the row with the bad string, the control
  // character follows 10 characters of opening and 100 000 letters, hence column 100011.
  const struct {
    const char* what;
    std::string text;
    const char* expected;
  } cases[] = {
      {"number beyond a double", R"({"speed": 1e400})", "x.json: not valid JSON: number overflow"},
      {"negative overflow deep inside", R"({"a": [{"b": [-1e999]}]})", "x.json: not valid JSON: number overflow"},
      {"arrays nested far too deep", "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
       "x.json:1:"},
      {"objects nested far too deep", [] {
         std::string t;
         for (int i = 0; i < 100000; ++i) t += "{\"k\":";
         return t + "1" + std::string(100000, '}');
       }(), "x.json:1:"},
      {"one level too deep", "{\"a\": " + std::string(kMaxDataDepth, '[') + std::string(kMaxDataDepth, ']') + "}",
       "nested deeper than"},
      // The token the parser stopped at is quoted short, whatever its length.
      {"a bad string 100 000 bytes long", "{\"name\": \"" + std::string(100000, 'x') + "\x01\"}",
       "x.json:1:100011: not valid JSON: syntax error while parsing value - invalid string"},
      {"a number of 100 000 digits", "{\"n\": 1" + std::string(100000, '0') + "}",
       "x.json: not valid JSON: number overflow parsing '1000"},
  };
  for (const auto& c : cases) {
    const std::string message = ErrorOf([&] { ParseData(c.text, "x.json"); });
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
    // The limit holds even for the inputs of 100 000 characters, so no message may repeat its
    // input whole.
    EXPECT_LT(message.size(), 200u) << c.what;
  }
  // Brackets inside strings do not count, and the deepest allowed nesting loads.
  const std::string deepest = "{\"s\": \"[[[[{{{{\\\"\", \"a\": " + std::string(kMaxDataDepth - 1, '[') +
                              std::string(kMaxDataDepth - 1, ']') + "}";
  // The outer object counts as a level: with kMaxDataDepth - 1 arrays inside, it just reaches the
  // limit. The string holds brackets and an escaped quote, which must not be taken for its end.
  EXPECT_EQ(ErrorOf([&] { ParseData(deepest, "x.json"); }), "(no error)");
}

TEST(Data, ABadValueIsQuotedShortEvenWhenHugeOrDeep) {
  // A wrong type whose value is big: the message quotes its start only.
  std::string list = "[";
  // Eleven bytes for each turn make a list of about 2.2 MB.
  for (int i = 0; i < 200000; ++i) list += "[1, 2, 3], ";
  list += "0]";
  const DataObject d = ParseData("{\"count\": " + list + ", \"name\": \"" + std::string(100000, 'x') +
                                     "\", \"deep\": " + std::string(60, '[') + std::string(60, ']') + "}",
                                 "x.json");
  // One value is too long as a list, one as a string, and the third is deeply nested; all are read
  // as a whole number to provoke the quote.
  for (const std::string& message :
       {ErrorOf([&] { d.Int("count"); }), ErrorOf([&] { d.Int("name"); }), ErrorOf([&] { d.Int("deep"); })}) {
    EXPECT_NE(message.find("must be a whole number"), std::string::npos) << message;
    EXPECT_LT(message.size(), 120u) << message;
  }
  // Multi-byte text is cut on a character boundary: the message stays valid UTF-8.
  std::string accents;
  for (int i = 0; i < 40; ++i) accents += "\u00e9";
  // Each accent takes two bytes, so shifting them by 0 to 3 letters makes the cut fall both
  // between characters and inside one.
  for (int lead = 0; lead < 4; ++lead) {
    const DataObject u = ParseData(R"({"name": ")" + std::string(lead, 'a') + accents + "\"}", "x.json");
    const std::string message = ErrorOf([&] { u.Int("name"); });
    // The JSON library's dump throws on invalid UTF-8, which makes it the check for a split
    // character.
    EXPECT_NO_THROW((void)nlohmann::json(message).dump()) << message;
  }
}

// Sprite names from data reach the file system: only paths under the sprite
// folder pass.
TEST(Data, SpriteNamesStayUnderTheSpriteFolder) {
  const DataObject d = ParseData(R"({"good": "skins/Skin0.svg", "bare": "blob/body", "list": ["a", "b/c-1_2.svg"],
      "up": "../../../etc/x.svg", "abs": "/etc/x.svg", "empty": "", "double": "a//b", "dot": "./a", "mid": "a/../b",
      "hidden": "a/.x", "back": "a\\b", "space": "a b", "number": 3, "badList": ["ok", "/x"]})",
                                 "art.json");
  // The .svg ending is dropped, and a name without it passes unchanged.
  EXPECT_EQ(d.Sprite("good"), "skins/Skin0");
  EXPECT_EQ(d.Sprite("bare"), "blob/body");
  EXPECT_EQ(d.Sprites("list"), (std::vector<std::string>{"a", "b/c-1_2"}));
  // Each key holds a name refused for its own reason, such as a step upwards, an absolute path, an
  // empty part or a hidden file; "number" is of the wrong type.
  for (const char* key : {"up", "abs", "empty", "double", "dot", "mid", "hidden", "back", "space", "number"}) {
    const std::string message = ErrorOf([&] { d.Sprite(key); });
    // Searching backwards from position 0 matches only at the start, so the message has to begin
    // with the file and the field.
    EXPECT_EQ(message.rfind(std::string("art.json: field '") + key + "': must", 0), 0u) << message;
  }
  EXPECT_NE(ErrorOf([&] { d.Sprites("badList"); }).find("field 'badList'"), std::string::npos);
  EXPECT_FALSE(IsSpriteName(".."));
  // A trailing slash leaves an empty last part, which is refused like the one in "a//b".
  EXPECT_FALSE(IsSpriteName("a/"));
  EXPECT_TRUE(IsSpriteName("flags/English"));
}

}  // namespace
}  // namespace orb
