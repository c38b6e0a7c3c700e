#pragma once
// The profile's keys, in one place. Every reader and writer of the profile
// names its key through these constants, so a key is spelt once. A key that
// was never written reads as 0 (integers) or the empty string (strings);
// the first-run defaults are listed below. Colours are kept through
// ColorPrefs under a skin's name followed by kColorSuffix.
//
// Names of skins, fonts and my-games entries are keys too (their owned or
// claimed flag), so they must differ from every fixed key here.
#include <array>
#include <string>
#include <string_view>

namespace orb::profile {

// Integers.
inline constexpr const char* kCoin = "Coin";                  // the coin balance
inline constexpr const char* kCoinTransfer = "CoinTransfer";  // 1 once the legacy balance was copied
inline constexpr const char* kFirstInit = "FirstInit";        // 1 once the first-run defaults were written
inline constexpr const char* kButtonPositions = "ButtonPositions";  // HUD buttons: 1 right, -1 left
inline constexpr const char* kFirstPlay = "FirstPlay";        // 1 once Play was pressed (tutorial shown)
inline constexpr const char* kPopupRated = "PopupRated";      // 1 = never offer the rate-us panel again
inline constexpr const char* kCurrentDayValue = "CurrentDayValue";  // the next daily-bonus day, from 1
inline constexpr const char* kFfaHighScore = "FFAGameModeHighScore";
inline constexpr const char* kTeamsHighScore = "TeamsGameModeHighScore";
inline constexpr const char* kSkill = "Skill";                // the user's SkillType: 0 Beginner, 1 Normal
inline constexpr const char* kAgreement = "1001";             // 1 once the startup agreement was accepted

// Strings.
inline constexpr const char* kUsedSkin = "UsedSkin";  // skinName in use
inline constexpr const char* kUsedFont = "UsedFont";  // fontName in use
inline constexpr const char* kLastPlayedTime = "LastPlayedTime";  // last daily-bonus collection

// The skin and font every profile owns, and which the first run puts in use.
inline constexpr const char* kDefaultSkin = "Skin0";
inline constexpr const char* kDefaultFont = "Font0";

// First-run values.
inline constexpr int kDefaultButtonPositions = 1;

// A skin's chosen colour is kept under its name followed by this.
inline constexpr std::string_view kColorSuffix = "Color";
inline std::string ColorKey(std::string_view skinName) { return std::string(skinName).append(kColorSuffix); }

// Every fixed key above, with the default skin's and font's owned flags.
inline constexpr std::array<std::string_view, 16> kFixedKeys = {
    kCoin,      kCoinTransfer, kFirstInit,      kButtonPositions, kFirstPlay,     kPopupRated,
    kCurrentDayValue, kFfaHighScore, kTeamsHighScore, kSkill,     kAgreement,     kUsedSkin,
    kUsedFont,  kLastPlayedTime, kDefaultSkin,  kDefaultFont};

}  // namespace orb::profile
