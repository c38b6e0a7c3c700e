#pragma once
// Free coins: the rewarded video that pays 1000 coins, and the free-coin
// panel, a paged list of offers (the video item; the my-games entries get
// items too, kept hidden and off the pages). The my-games list is read from
// data/mygames.json; entries' icons are files under the persistent data
// folder, named by their base name only.
//
// Sections: records · JSON helper · pictures · items · the panel.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/render/Image.h"

namespace orb {

namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui

// ---------------------------------------------------------------- records

// One my-games entry.
struct MyGamesData {
  std::string Name;
  int32_t IndexNo = 0;
  int32_t Price = 0;
  std::string IconUrl;
  std::string FileName;
  std::string AndroidMarketUrl;
  std::string AppleId;
  int32_t Visible = 0;
  int32_t AppleCoin = 0;
};
void to_json(nlohmann::json& j, const MyGamesData& d);
// Every field must be there with its JSON type, integers whole and within 32
// bits (nlohmann::json errors otherwise).
void from_json(const nlohmann::json& j, MyGamesData& d);

// ---------------------------------------------------------------- JSON helper

// Arrays of records as an object with one key "items".
class JsonHelper {
 public:
  template <typename T>
  struct Wrapper {
    std::vector<T> items;
  };

  template <typename T>
  static std::vector<T> FromJson(const std::string& json) {
    return FromJsonWrapped<T>(json);
  }
  // Throws nlohmann::json::exception on text that is not such an object.
  template <typename T>
  static std::vector<T> FromJsonWrapped(const std::string& json) {
    return nlohmann::json::parse(json).at("items").get<std::vector<T>>();
  }
  template <typename T>
  static std::string ToJson(const std::vector<T>& array, bool prettyPrint = false) {
    const nlohmann::json wrapper = {{"items", array}};
    return prettyPrint ? wrapper.dump(4) : wrapper.dump();
  }
};

// Names that are keys of the profile besides the fixed ones: the catalogue's
// skins (each also with its colour key) and fonts.
struct ProfileNames {
  std::vector<std::string> skins;
  std::vector<std::string> fonts;
};

// The my-games list of a JSON text (the helper's form), read as the scene
// data is (nesting bounded). A text that does not parse gives an empty list
// and a log line. An entry's name is the key of its claimed flag, so an entry
// is dropped with a warning line when its name is empty, is a fixed profile
// key or a key the platform keeps, names a skin, a font or a skin's colour
// key, or repeats an earlier entry's name; so is one whose price is negative
// or whose icon file name is not a plain base name.
std::vector<MyGamesData> ParseMyGames(const std::string& json, const std::string& source = "my-games list",
                                      const ProfileNames& taken = {});
// A base name only: not empty, no path separator, drive colon, "..", or
// control character.
bool IsPlainIconName(const std::string& fileName);
// The icon file of an entry: "<persistent data folder>/<FileName>.dat", or
// nothing when FileName is not a plain name, there is no such folder, or the
// file would lead outside it (a link).
std::optional<std::filesystem::path> MyGameIconPath(const std::string& fileName);

// ---------------------------------------------------------------- pictures

// A picture covering a whole decoded image, pivot at its bottom-left corner.
struct SpritePicture {
  std::shared_ptr<const Image> texture;
  float pixelsPerUnit = 100.0f;
  float pivotX = 0.0f, pivotY = 0.0f;
};
// PNG or JPEG bytes to a picture; an error value for bytes that do not decode.
Expected<SpritePicture> LoadNewSprite(const std::vector<uint8_t>& fileData, float PixelsPerUnit = 100.0f);

// ---------------------------------------------------------------- items

class FreeCoinPanel;

class FreeCoinItem : public Component {
 public:
  enum class FreeCoinItemType : int32_t { VideoAds = 0, MyGame = 1 };

  FreeCoinItemType itemType = FreeCoinItemType::VideoAds;
  int32_t indexNo = -1;
  std::shared_ptr<const Image> itemSprite;
  ui::Image* itemImage = nullptr;
  ui::Text* coinText = nullptr;
  ui::Text* itemNameText = nullptr;
  ui::Button* priceButton = nullptr;
  ui::Button* backgroundButton = nullptr;
  FreeCoinPanel* panel = nullptr;  // whose lists the item reads

  void Initialize();
  void ClickPriceButton();
  void ClickBackgroundButton();
  void CheckVideoAds() {}

  void Awake() override;
};

struct FreeCoinPanelContentData {
  std::vector<FreeCoinItem*> freeCoinItem;
};

// ---------------------------------------------------------------- the panel

// The free-coin members of the main menu, with the builder and the start-up
// routine of the match manager: the menu holds one and forwards to it.
class FreeCoinPanel : public Component {
 public:
  static constexpr int32_t kVideoReward = 1000;

  // Scene data.
  int32_t freeCoinPanelItemCountOnView = 3;
  float freeCoinItemSpacing = 380.0f;       // canvas units between the items of a page
  int32_t videoAdsPrice = 1000;
  std::string androidURL;                   // the game's own store page
  std::string myGamesFile;                  // data file of the my-games list; empty: none
  ProfileNames catalogueNames;              // skins and fonts, whose keys entries must not take
  std::string earnCoinTextFormat = "Earn {0}";  // phrase
  GameObject* freeCoinPanelContent = nullptr;
  std::function<FreeCoinItem&(GameObject& parent)> freeCoinItemTemplate;
  std::shared_ptr<const Image> videoAdsSprite;
  std::vector<ui::Button*> freeCoinButtons;
  GameObject* freeCoinPanel = nullptr;
  GameObject* earnCoinPanel = nullptr;
  ui::Text* earnCoinText = nullptr;

  // State.
  std::vector<MyGamesData> spawnedMyGamesData;
  std::vector<FreeCoinPanelContentData> spawnedFreeCoinItem;
  int32_t freeCoinPanelShowingCurrentIndex = 0;
  FreeCoinItem* videoAdsFreeCoinItem = nullptr;
  bool isFreeCoinPanelInit = false;
  int64_t videoRewardsPaid = 0;

  // The free-coins button: a rewarded video whose reward pays 1000 coins.
  void ClickFreeCoinPanel();
  void TheCallActionCallLookViedoAddCion() { LookViedoAddCion(); }
  void LookViedoAddCion();

  // The menu's first initialisation: reads the my-games list (when the
  // scene data names one), then builds the panel.
  void GetMyGamesJSON();
  void InitFreeCoinPanel();
  void CheckFreeCoinPanel();
  void ClickFreeCoinPanelArrow(int direction);
  void ShowEarnCoinPanel(int coin);

  // The coin balance changed (the menu's shown balance follows).
  std::function<void()> onCoinsChanged;
  // How the exits close the screens (the menu's exit types 2 and 4, with
  // their slides); unset, they are simply hidden.
  std::function<void()> closeFreeCoinPanel;
  std::function<void()> closeEarnCoinPanel;
  void ClickFreeCoinPanelExit();
  void ClickEarnCoinPanelExit();

  // First frame: the store page and the connection flag come from the match
  // manager; with a connection the my-games list is read and the panel built.
  void Start() override;
};

}  // namespace orb
