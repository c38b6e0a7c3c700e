/*
 * Runs the free-coins panel, which pays coins for a rewarded video and for opening the listed
 * games' links. Start reads a JSON list once, ParseMyGames drops the entries it cannot accept, and
 * InitFreeCoinPanel builds the items and pages that CheckFreeCoinPanel then shows. Items keep a
 * position in spawnedMyGamesData rather than a copy of the entry, so the list must be sorted
 * before positions are given out. Coins and claimed flags share one settings store, and an entry's
 * own name is the key of its flag. That is why names are checked so strictly on reading.
 */
#include "menu/FreeCoins.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>

#include "adglue/AdEventManager.h"
#include "platform/core/Data.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Stats.h"
#include "platform/services/Application.h"
#include "platform/services/Audio.h"
#include "platform/services/Localization.h"
#include "platform/store/SettingsStore.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"
#include "match/GameManager.h"
#include "menu/ProfileKeys.h"
#include "platform/ui/RectTransform.h"

namespace orb {

// ---------------------------------------------------------------- records

void to_json(nlohmann::json& j, const MyGamesData& d) {
  // The keys are the same nine that from_json requires, so a written record can be read back.
  j = nlohmann::json{{"Name", d.Name},           {"IndexNo", d.IndexNo},
                     {"Price", d.Price},         {"IconUrl", d.IconUrl},
                     {"FileName", d.FileName},   {"AndroidMarketUrl", d.AndroidMarketUrl},
                     {"AppleId", d.AppleId},     {"Visible", d.Visible},
                     {"AppleCoin", d.AppleCoin}};
}

namespace {

// A whole number within 32 bits. nlohmann's own conversion truncates 1.5 and
// turns 1e20 or 2^31 into whatever the cast gives (for a fraction beyond the
// range, undefined behaviour).
int32_t WholeInt32(const nlohmann::json& j, const char* key) {
  const nlohmann::json& v = j.at(key);
  // nlohmann counts unsigned numbers as integers too, hence the second test; a plain 7 in the text
  // is parsed as unsigned and takes the next branch.
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    const auto n = v.get<int64_t>();
    if (n >= INT32_MIN && n <= INT32_MAX) return static_cast<int32_t>(n);
  } else if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)) return static_cast<int32_t>(v.get<uint64_t>());
  } else if (v.is_number_float()) {
    const double x = v.get<double>();
    // The range tests come before the cast, so the cast is always defined: 3.0 gives 3, 1.5 fails
    // the floor test and 1e20 fails the range.
    if (x >= INT32_MIN && x <= INT32_MAX && x == std::floor(x)) return static_cast<int32_t>(x);
  } else {
    return v.get<int32_t>();  // the usual type error
  }
  // An exception of the library's own family, so ParseMyGames handles it like a missing key.
  throw nlohmann::json::out_of_range::create(406, fmt::format("\"{}\" is not a whole number of 32 bits", key), &v);
}

}  // namespace

// Every key must be present, since at() throws on a missing one. The exception leaves the
// conversion of the whole array, so one malformed record costs the entire list, unlike the checks
// in ParseMyGames that drop single entries.
void from_json(const nlohmann::json& j, MyGamesData& d) {
  j.at("Name").get_to(d.Name);
  d.IndexNo = WholeInt32(j, "IndexNo");
  d.Price = WholeInt32(j, "Price");
  j.at("IconUrl").get_to(d.IconUrl);
  j.at("FileName").get_to(d.FileName);
  j.at("AndroidMarketUrl").get_to(d.AndroidMarketUrl);
  j.at("AppleId").get_to(d.AppleId);
  d.Visible = WholeInt32(j, "Visible");
  d.AppleCoin = WholeInt32(j, "AppleCoin");
}

// Accepts a name that stays one path component on any platform. Two dots in a row are refused
// anywhere, so "a..b" fails as well as "..".
bool IsPlainIconName(const std::string& fileName) {
  if (fileName.empty() || fileName == "." || fileName.find("..") != std::string::npos) return false;
  // The unsigned type matters: as signed char the bytes of a UTF-8 name would be negative and fail
  // the control-character test.
  for (unsigned char c : fileName) {
    if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

// Gives the icon's place directly inside the data folder, or nothing. The file itself need not
// exist, because weakly_canonical accepts a missing tail; LoadIcon finds that out when it opens
// the file.
std::optional<std::filesystem::path> MyGameIconPath(const std::string& fileName) {
  if (!IsPlainIconName(fileName)) return std::nullopt;
  const std::filesystem::path& root = Application::PersistentDataPath();
  if (root.empty()) return std::nullopt;
  std::error_code ec;
  // The root is resolved as well, so that the parent comparison below sets two resolved paths side
  // by side; a root reached through a link would otherwise never match.
  const std::filesystem::path base = std::filesystem::weakly_canonical(root, ec);
  if (ec) return std::nullopt;
  const std::filesystem::path file = std::filesystem::weakly_canonical(base / (fileName + ".dat"), ec);
  // A link inside the folder may still point out of it.
  if (ec || file.parent_path() != base) return std::nullopt;
  return file;
}

namespace {

// Why an entry's name cannot be its claimed flag's key, or empty when it can.
std::string NameClash(const std::string& name, const ProfileNames& taken, const std::set<std::string>& earlier) {
  if (earlier.count(name)) return "an earlier entry has the same name";
  const std::string_view platformKeys[] = {Audio::kMusicVolumeKey, Audio::kEffectsVolumeKey, Audio::kMusicMutedKey,
                                           Audio::kEffectsMutedKey, Localization::kPrefsKey};
  auto in = [&name](const auto& keys) { return std::find(std::begin(keys), std::end(keys), name) != std::end(keys); };
  if (in(profile::kFixedKeys) || in(platformKeys)) return "its name is a key of the profile";
  if (in(taken.skins)) return "its name is a skin's";
  if (in(taken.fonts)) return "its name is a font's";
  // A skin takes up two keys, its name and its colour key, and an entry may use neither.
  for (const std::string& skin : taken.skins) {
    if (name == profile::ColorKey(skin)) return "its name is a skin's colour key";
  }
  // Tested apart from the loop, so it holds whether or not the default skin is in taken.skins.
  if (name == profile::ColorKey(profile::kDefaultSkin)) return "its name is a skin's colour key";
  return {};
}

}  // namespace

// Fails on two levels: text that does not parse or convert gives an empty list, while an entry
// that breaks a rule is logged and left out and the rest keep their file order.
std::vector<MyGamesData> ParseMyGames(const std::string& json, const std::string& source, const ProfileNames& taken) {
  std::vector<MyGamesData> all;
  try {
    // The game's one JSON reader: nesting and what an error quotes are
    // bounded (nlohmann's own message quotes a bad string whole).
    all = ParseJsonText(json, source).at("items").get<std::vector<MyGamesData>>();
  } catch (const DataError& e) {
    Log::Error("not a my-games list: {}", e.what());
    return {};
  } catch (const nlohmann::json::exception& e) {
    Log::Error("{}: not a my-games list ({})", source, e.what());
    return {};
  }
  std::vector<MyGamesData> kept;
  std::set<std::string> names;
  for (MyGamesData& d : all) {
    if (d.Name.empty()) {
      Log::Warn("{}: an entry without a name is refused", source);
      continue;
    }
    std::string why;
    // An empty file name is allowed and only means that the entry has no icon.
    if (!d.FileName.empty() && !IsPlainIconName(d.FileName)) {
      why = fmt::format("icon file name \"{}\" is not a plain file name", ShortQuote(d.FileName));
    } else if (d.Price < 0) {
      why = fmt::format("its price {} is negative", d.Price);
    } else {
      why = NameClash(d.Name, taken, names);
    }
    if (!why.empty()) {
      Log::Warn("{}: entry \"{}\" refused: {}", source, ShortQuote(d.Name), why);
      continue;
    }
    // Only kept names are recorded, so a refused entry does not block a later one of the same
    // name. The insert must precede the move, which takes the name out of d.
    names.insert(d.Name);
    kept.push_back(std::move(d));
  }
  return kept;
}

// ---------------------------------------------------------------- pictures

Expected<SpritePicture> LoadNewSprite(const std::vector<uint8_t>& fileData, float PixelsPerUnit) {
  Expected<Image> decoded = DecodeImage(fileData);
  if (!decoded) return Expected<SpritePicture>::Failure(decoded.error());
  SpritePicture picture;
  // The pixels are shared and constant, so several holders can use one decoded image without
  // copying it.
  picture.texture = std::make_shared<const Image>(std::move(*decoded));
  picture.pixelsPerUnit = PixelsPerUnit;
  return picture;
}

namespace {

// The icon of an entry, when its file is there and decodes.
std::shared_ptr<const Image> LoadIcon(const MyGamesData& d) {
  // Each failure ends in null, and the item's Initialize then leaves its picture as it is. A
  // missing file is silent; one that does not decode is logged.
  const auto path = MyGameIconPath(d.FileName);
  if (!path) return nullptr;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return nullptr;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto sprite = LoadNewSprite(bytes);
  if (!sprite) {
    Log::Warn("my-games icon {}: {}", path->string(), sprite.error());
    return nullptr;
  }
  return sprite->texture;
}

void SetButtonShown(ui::Button* button, bool shown) {
  if (button) button->gameObject().SetActive(shown);
}

void SetInteractable(ui::Button* button, bool on) {
  if (button) button->interactable = on;
}

}  // namespace

// ---------------------------------------------------------------- items

void FreeCoinItem::Awake() {
  // The listeners are added here and not in Initialize, which runs again on every page change and
  // price click and would add them each time.
  if (priceButton) priceButton->onClick.AddListener([this] { ClickPriceButton(); });
  if (backgroundButton) backgroundButton->onClick.AddListener([this] { ClickBackgroundButton(); });
}

// Brings the item in line with its entry and the stored flag. It may be called any number of
// times.
void FreeCoinItem::Initialize() {
  if (itemImage && itemSprite) itemImage->picture = itemSprite;
  if (itemType == FreeCoinItemType::VideoAds) {
    if (itemNameText) itemNameText->text = "Video Ads";
    SetInteractable(backgroundButton, false);
    if (coinText && panel) coinText->text = "+" + std::to_string(panel->videoAdsPrice);
    SetButtonShown(priceButton, true);
    // Initialize runs repeatedly, so the earlier timer is cancelled before a new one starts;
    // otherwise the checks would pile up.
    CancelInvoke("CheckVideoAds");
    InvokeRepeating("CheckVideoAds", 0.5f, 0.5f, [this] { CheckVideoAds(); });
    return;
  }
  if (!panel || indexNo < 0 || indexNo >= static_cast<int32_t>(panel->spawnedMyGamesData.size())) return;
  const MyGamesData& e = panel->spawnedMyGamesData[static_cast<size_t>(indexNo)];
  if (itemNameText) itemNameText->text = e.Name;
  // Any non-zero value means claimed: the price button goes and the background becomes the link.
  if (Prefs::GetInt(e.Name) != 0) {
    SetButtonShown(priceButton, false);
    SetInteractable(backgroundButton, true);
  } else {
    SetButtonShown(priceButton, true);
    SetInteractable(backgroundButton, false);
    if (coinText) coinText->text = "+" + std::to_string(e.Price);
  }
  // Overrides the choice above: an entry with AppleCoin 0 offers no claim, only its link.
  // ClickPriceButton applies the same condition.
  if (e.AppleCoin == 0) {
    SetButtonShown(priceButton, false);
    SetInteractable(backgroundButton, true);
  }
}

void FreeCoinItem::ClickPriceButton() {
  if (itemType == FreeCoinItemType::MyGame && panel && indexNo >= 0 &&
      indexNo < static_cast<int32_t>(panel->spawnedMyGamesData.size())) {
    // A copy, so the entry stays valid even if a callback below changes the list.
    const MyGamesData e = panel->spawnedMyGamesData[static_cast<size_t>(indexNo)];
    // Paid once per entry name: a claimed entry shows no claim button, and a
    // second click (before the refresh) pays nothing either.
    if (Prefs::GetInt(e.Name) == 0 && e.AppleCoin != 0) {
      // The flag is set before the coins are added, so a click arriving in between finds the entry
      // already claimed.
      Prefs::SetInt(e.Name, 1);
      Application::OpenURL(e.AndroidMarketUrl);  // a link that cannot open does not stop the claim
      Prefs::SetInt(profile::kCoin, SaturatingAdd(Prefs::GetInt(profile::kCoin), e.Price));
      if (panel->onCoinsChanged) panel->onCoinsChanged();
      panel->ShowEarnCoinPanel(e.Price);
    }
  } else if (itemType == FreeCoinItemType::VideoAds && panel) {
    // The video item's claim plays the same rewarded video as the menu's button.
    panel->ClickFreeCoinPanel();
  }
  Initialize();
}

void FreeCoinItem::ClickBackgroundButton() {
  // The video item has indexNo -1 and so stops here.
  if (!panel || indexNo < 0 || indexNo >= static_cast<int32_t>(panel->spawnedMyGamesData.size())) return;
  Application::OpenURL(panel->spawnedMyGamesData[static_cast<size_t>(indexNo)].AndroidMarketUrl);
}

// ---------------------------------------------------------------- the panel

void FreeCoinPanel::ClickFreeCoinPanel() {
  // Pays nothing itself; the reward waits for the callback, which holds a bare pointer to this
  // panel, so the panel must still exist then.
  AdEventManager::PostReward([this] { TheCallActionCallLookViedoAddCion(); });
}

void FreeCoinPanel::LookViedoAddCion() {
  Log::Info("***********正式调用广告回调");
  const int32_t coins = SaturatingAdd(Prefs::GetInt(profile::kCoin), kVideoReward);
  Prefs::SetInt(profile::kCoin, coins);
  ++videoRewardsPaid;
  RunStats::Add("freeCoins.videoRewardsPaid");
  Log::Info("金币数     :   {}", coins);
  if (onCoinsChanged) onCoinsChanged();
}

void FreeCoinPanel::GetMyGamesJSON() {
  // The buttons stay off while the list is read, so the panel cannot be opened half built.
  for (ui::Button* b : freeCoinButtons) {
    if (b) b->interactable = false;
  }
  if (!myGamesFile.empty()) {
    const std::filesystem::path path = DataRoot() / myGamesFile;
    std::ifstream in(path, std::ios::binary);
    if (in) {
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Replaces the previous list even when parsing fails and gives an empty one; a file that
      // cannot be opened leaves the list alone. The panel is built either way.
      spawnedMyGamesData = ParseMyGames(text, path.string(), catalogueNames);
    } else {
      Log::Warn("my-games list {} cannot be read; only the video is offered", path.string());
    }
  }
  for (ui::Button* b : freeCoinButtons) {
    if (b) b->interactable = true;
  }
  InitFreeCoinPanel();
}

void FreeCoinPanel::InitFreeCoinPanel() {
  if (!freeCoinPanelContent || !freeCoinItemTemplate) {
    Log::Error("FreeCoinPanel: no content node or item template; the panel is not built");
    return;
  }
  Engine& engine = freeCoinPanelContent->engine();
  // Earlier content goes; the content node itself stays.
  for (GameObject* child : std::vector<GameObject*>(freeCoinPanelContent->Children())) engine.Destroy(*child);
  // The pages hold bare pointers to the items just destroyed, so they are dropped with them.
  spawnedFreeCoinItem.clear();
  freeCoinPanelShowingCurrentIndex = 0;

  std::vector<FreeCoinItem*> sequence;
  {
    Engine::BuildScope scope(engine);
    FreeCoinItem& video = freeCoinItemTemplate(*freeCoinPanelContent);
    video.itemType = FreeCoinItem::FreeCoinItemType::VideoAds;
    // Fails every range test on indexNo, so the video is never taken for a list entry.
    video.indexNo = -1;
    video.gameObject().name = "VideoAds";
    video.itemSprite = videoAdsSprite;
    video.panel = this;
    videoAdsFreeCoinItem = &video;
    sequence.push_back(&video);

    // Must run before the loop below stores positions as indexNo. Being stable, it keeps file
    // order among equals: IndexNo 5, 2, 5 becomes 2, the first 5, the second 5.
    std::stable_sort(spawnedMyGamesData.begin(), spawnedMyGamesData.end(),
                     [](const MyGamesData& a, const MyGamesData& b) { return a.IndexNo < b.IndexNo; });
    for (size_t i = 0; i < spawnedMyGamesData.size(); ++i) {
      const MyGamesData& e = spawnedMyGamesData[i];
      FreeCoinItem& item = freeCoinItemTemplate(*freeCoinPanelContent);
      item.indexNo = static_cast<int32_t>(i);
      item.panel = this;
      // Relies on androidURL, which Start copies from GameManager before it reads the list.
      if (e.Visible == 1 && e.AndroidMarketUrl != androidURL) {
        item.itemType = FreeCoinItem::FreeCoinItemType::MyGame;
        item.gameObject().name = e.Name;
        item.itemSprite = LoadIcon(e);
      }
      item.gameObject().SetActive(false);
    }
  }
  // At least one, because a page size of zero would keep the paging loop from advancing.
  const size_t perPage = static_cast<size_t>(std::max(freeCoinPanelItemCountOnView, 1));
  // Cuts the sequence into pages, the last of which may be short: 5 items at 2 per page give the
  // ranges 0-2, 2-4 and 4-5.
  for (size_t i = 0; i < sequence.size(); i += perPage) {
    FreeCoinPanelContentData page;
    page.freeCoinItem.assign(sequence.begin() + static_cast<std::ptrdiff_t>(i),
                             sequence.begin() + static_cast<std::ptrdiff_t>(std::min(i + perPage, sequence.size())));
    spawnedFreeCoinItem.push_back(std::move(page));
  }
  // Start tests this flag, so the list is not read again once the panel is built.
  isFreeCoinPanelInit = true;
  CheckFreeCoinPanel();
  for (ui::Button* b : freeCoinButtons) {
    if (b) b->interactable = enabled();
  }
}

void FreeCoinPanel::CheckFreeCoinPanel() {
  for (size_t p = 0; p < spawnedFreeCoinItem.size(); ++p) {
    const auto& items = spawnedFreeCoinItem[p].freeCoinItem;
    for (size_t slot = 0; slot < items.size(); ++slot) {
      FreeCoinItem* item = items[slot];
      item->gameObject().SetActive(static_cast<int32_t>(p) == freeCoinPanelShowingCurrentIndex);
      // The page's items side by side, centred.
      if (auto* rect = item->gameObject().GetComponent<ui::RectTransform>()) {
        // Measures slots from the middle of the page: three items get -1, 0 and 1, two get -0.5
        // and 0.5. The unsigned size() - 1 cannot wrap, since the loop body needs at least one
        // item.
        const float offset = static_cast<float>(slot) - static_cast<float>(items.size() - 1) / 2.0f;
        rect->SetAnchoredPosition(glm::vec2(offset * freeCoinItemSpacing, 0.0f));
      }
      item->Initialize();
    }
  }
}

void FreeCoinPanel::Start() {
  if (const GameManager* gm = GameManager::instance) {
    androidURL = gm->androidURL;
    if (gm->internetConnection && !isFreeCoinPanelInit) GetMyGamesJSON();
  }
}

void FreeCoinPanel::ClickFreeCoinPanelArrow(int direction) {
  // With no pages this is -1, so neither arrow can move the index.
  const int32_t last = static_cast<int32_t>(spawnedFreeCoinItem.size()) - 1;
  if (direction == 1 && freeCoinPanelShowingCurrentIndex < last) {
    ++freeCoinPanelShowingCurrentIndex;
  } else if (direction == -1 && freeCoinPanelShowingCurrentIndex > 0) {
    --freeCoinPanelShowingCurrentIndex;
  } else {
    return;
  }
  CheckFreeCoinPanel();
}

void FreeCoinPanel::ClickFreeCoinPanelExit() {
  // A handler set from outside replaces the plain hiding of the panel; it does not add to it.
  if (closeFreeCoinPanel) {
    closeFreeCoinPanel();
  } else if (freeCoinPanel) {
    freeCoinPanel->SetActive(false);
  }
}

void FreeCoinPanel::ClickEarnCoinPanelExit() {
  // The message takes the free-coin panel with it.
  if (closeEarnCoinPanel) {
    closeEarnCoinPanel();
    return;
  }
  if (earnCoinPanel) earnCoinPanel->SetActive(false);
  if (freeCoinPanel) freeCoinPanel->SetActive(false);
}

void FreeCoinPanel::ShowEarnCoinPanel(int coin) {
  if (earnCoinPanel) earnCoinPanel->SetActive(true);
  if (!earnCoinText) return;
  // The format text doubles as the translation key, and is used as it stands when there is no
  // translation.
  const std::string format = Localization::GetTranslation(earnCoinTextFormat).value_or(earnCoinTextFormat);
  try {
    // The format is known only at run time, so a malformed translation shows up as an exception;
    // the bare number is shown instead.
    earnCoinText->text = fmt::format(fmt::runtime(format), coin);
  } catch (const fmt::format_error&) {
    earnCoinText->text = std::to_string(coin);
  }
}

}  // namespace orb
