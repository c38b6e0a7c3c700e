// Scene data: the shipped files load; broken values stop start-up with a
// message naming the file and the field.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "arena/ArenaData.h"
#include "controls/ControlsData.h"
#include "match/MatchData.h"
#include "platform/core/Data.h"
#include "scenes/GameScene.h"

namespace orb::test {
namespace {

// Reads and parses the file anew on every call, so an edit made to one returned tree never reaches
// the next. A file that cannot be opened gives an empty stream, and parse throws on that.
nlohmann::json ReadJson(const std::string& name) {
  std::ifstream in(std::string(ORB_SOURCE_DIR) + "/data/" + name);
  return nlohmann::json::parse(in);
}

// One way to spoil a shipped file: change edits a good JSON tree in place, and what labels the
// case in failure output. field is looked up as a substring, so the last part of a longer path is
// enough, as with ghostPoints.
struct Broken {
  const char* what;
  std::function<void(nlohmann::json&)> change;
  const char* field;  // expected in the message
};

// Catches DataError alone: another exception type escapes and fails the whole test. The checks
// here are non-fatal, so a case that loads without complaint is recorded and the remaining cases
// still run.
void ExpectDataError(const std::function<void()>& load, const std::string& file, const std::string& field) {
  try {
    load();
    ADD_FAILURE() << "no DataError";
  } catch (const DataError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(file), std::string::npos) << message;
    EXPECT_NE(message.find(field), std::string::npos) << message;
  }
}

}  // namespace

TEST(SceneData, ShippedFilesLoad) {
  SetDataRoot(std::string(ORB_SOURCE_DIR) + "/data");
  const GameSceneData d = LoadGameSceneData();
  EXPECT_GE(d.match.playerCount, 10);
  EXPECT_GT(d.match.playerPrefab.minMass, 0);
  EXPECT_LT(d.match.eatingTolerance, 1.0f);
  EXPECT_FALSE(d.match.inGameObjectColors.empty());
  EXPECT_EQ(d.art.skins.front().skinName, "Skin0");
  EXPECT_EQ(d.art.fonts.front().fontName, "Font0");
}

TEST(SceneData, BrokenMatchValuesAreNamed) {
  const nlohmann::json art = ReadJson("art.json");
  // The misspelt key is added beside the correct one, so that case passes only if the reader
  // refuses keys it does not know. The seating case changes two fields and expects the message to
  // name the second.
  const Broken cases[] = {
      {"too few players", [](auto& j) { j["playerCount"] = 9; }, "playerCount"},
      {"narrow arena", [](auto& j) { j["areaRangeX"] = {0, 8}; }, "areaRangeX"},
      {"one bound", [](auto& j) { j["areaRangeY"] = {0}; }, "areaRangeY"},
      {"zero minMass", [](auto& j) { j["playerPrefab"]["minMass"] = 0; }, "playerPrefab.minMass"},
      {"tolerance of 1", [](auto& j) { j["eatingTolerance"] = 1.0; }, "eatingTolerance"},
      {"tag colours cannot seat everyone", [](auto& j) { j["playerCount"] = 15; j["tagModeColorCount"] = 4; },
       "tagModeColorCount"},
      {"unknown layer in a mask", [](auto& j) { j["playerLayerMask"] = {"Players"}; }, "playerLayerMask"},
      {"shared layer", [](auto& j) { j["layers"]["Food"] = 8; }, "layers"},
      {"typo in a field", [](auto& j) { j["eatingTolerence"] = 0.8; }, "eatingTolerence"},
      {"missing secret", [](auto& j) { j.erase("encryptedPrefsSalt"); }, "encryptedPrefsSalt"},
      {"ghost outline of two points", [](auto& j) { j["playerPrefab"]["body"]["ghostPoints"] = {0, 0, 1, 1}; },
       "ghostPoints"},
      {"bad colour", [](auto& j) { j["teamModeRedColor"] = {2, 0, 0, 1}; }, "teamModeRedColor"},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    nlohmann::json match = ReadJson("match.json");
    c.change(match);
    // The edited tree goes back through text so that ParseData can tie it to the file name the
    // message must carry.
    ExpectDataError([&] { ReadMatchData(ParseData(match.dump(), "match.json"), ParseData(art.dump(), "art.json")); },
                    "match.json", c.field);
  }
  // The colours are part of the loaded match data but come from art.json, so the error must name
  // that file although match.json is read alongside it.
  nlohmann::json noPalette = art;
  noPalette["inGameObjectColors"] = nlohmann::json::array();
  ExpectDataError([&] { ReadMatchData(ParseData(ReadJson("match.json").dump(), "match.json"), ParseData(noPalette.dump(), "art.json")); },
                  "art.json", "inGameObjectColors");
}

TEST(SceneData, BrokenArenaAndControlsValuesAreNamed) {
  const std::array<int32_t, 2> range{-250, 250};
  const Broken arena[] = {
      {"negative count", [](auto& j) { j["foodCount"] = -1; }, "foodCount"},
      {"bonuses too far apart to fit", [](auto& j) { j["ghostBonusCount"] = 40; j["ghostBonusRange"] = 60; },
       "ghostBonusCount"},
      {"too many portals", [](auto& j) { j["portalCount"] = 12; }, "portalCount"},
      {"wrong tag", [](auto& j) { j["megaFoodPrefab"]["tag"] = "Food"; }, "megaFoodPrefab.tag"},
  };
  for (const Broken& c : arena) {
    SCOPED_TRACE(c.what);
    nlohmann::json j = ReadJson("arena.json");
    c.change(j);
    ExpectDataError([&] { ReadArenaData(ParseData(j.dump(), "arena.json"), range, range); }, "arena.json", c.field);
  }
  const Broken controls[] = {
      {"flat base", [](auto& j) { j["joystick"]["baseSize"] = {0, 240}; }, "joystick.baseSize"},
      {"no follow speed", [](auto& j) { j["followCamera"]["followSpeed"] = 0; }, "followCamera.followSpeed"},
  };
  for (const Broken& c : controls) {
    SCOPED_TRACE(c.what);
    nlohmann::json j = ReadJson("controls.json");
    c.change(j);
    ExpectDataError([&] { ReadControlsData(ParseData(j.dump(), "controls.json")); }, "controls.json", c.field);
  }
}

}  // namespace orb::test

namespace orb::test {

// A sprite name that leaves the sprite folder is a scene-data error, not a
// file read from elsewhere.
TEST(SceneData, SpriteNamesOutsideTheSpriteFolderAreRefused) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's copy. A
  // leftover directory under a reused id is removed first, and remove_all accepts a path that does
  // not exist.
  const fs::path data = fs::temp_directory_path() / ("orbivore-sprites-" + std::to_string(getpid()));
  fs::remove_all(data);
  fs::copy(fs::path(ORB_SOURCE_DIR) / "data", data, fs::copy_options::recursive);
  const nlohmann::json shipped = ReadJson("art.json");
  // The list case starts inside the folder and still leaves it: arena goes one down, the first ..
  // comes back, the second ends one level above. Looking at the first characters alone would not
  // catch it.
  const Broken cases[] = {
      {"climbs out", [](auto& j) { j["skins"][3]["sprite"] = "../../../../etc/x.svg"; }, "skins[3].sprite"},
      {"absolute", [](auto& j) { j["sprites"]["body"] = "/usr/share/x.svg"; }, "sprites.body"},
      {"in a list", [](auto& j) { j["sprites"]["food"][0] = "arena/../../x"; }, "sprites.food"},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    nlohmann::json art = shipped;
    c.change(art);
    // The temporary stream is closed at the end of this statement, so the whole text is written
    // out before the load below opens the file.
    std::ofstream(data / "art.json", std::ios::trunc) << art.dump();
    SetDataRoot(data);
    ExpectDataError([] { LoadGameSceneData(); }, "art.json", c.field);
  }
  // Later tests in this process would otherwise look for data in the directory removed next.
  SetDataRoot(std::string(ORB_SOURCE_DIR) + "/data");
  fs::remove_all(data);
}

}  // namespace orb::test
