/*
 * Runs the life of an arena: it creates the players once, starts and regenerates matches, settles
 * contacts between blobs and pays out the results. Start fills playerList with inactive players,
 * and StartGame activates the user and either rejoins the running arena or has ChangeGameMode give
 * the AI players new identities. EndGame saves the user's last values and starts the results
 * routine; RestartGame goes through StartGame again and then puts those values back.
 * joinSameServerCount and lastGameMode together decide whether a start regenerates the arena.
 * Coins, high scores and first-run flags live in Prefs, so they outlast the process.
 */
#include "match/GameManager.h"

#include <algorithm>
#include <cstdint>

#include "adglue/AgreementHealth.h"
#include "ai/AiController.h"
#include "arena/FarmManager.h"
#include "controls/FollowCamera.h"
#include "hud/InGameUIManager.h"
#include "match/NickNameList.h"
#include "match/PlayerController.h"
#include "match/UpdateManager.h"
#include "menu/MenuUIManager.h"
#include "menu/ProfileKeys.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/core/Stats.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Input.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/services/Application.h"
#include "platform/store/EncryptedPrefs.h"
#include "platform/store/SettingsStore.h"

// Sections: engine moments · start-up · match · focus · combat · modes and AI
// identity · results · profile.

namespace orb {
namespace {

// Seconds of real time without focus; only a longer absence costs the user's life.
constexpr float kAbsenceLimit = 8.0f;
constexpr float kConnectionCheckPeriod = 5.0f;
constexpr int32_t kDeveloperCoins = 1000;

// Accepts null. An active object under an inactive parent counts as inactive here.
bool IsActive(const PlayerController* p) { return p && p->gameObject().activeInHierarchy(); }

}  // namespace

// ---------------------------------------------------------------- engine moments

void GameManager::Awake() {
  Application::SetScreenSleep(false);
  Application::SetTargetFrameRate(60);
}

void GameManager::Start() {
  // The order matters: coins, default prefs and playerList are settled before the menu and the
  // update manager are initialized.
  TransferCoins();
  Initialize();
  if (MenuUIManager::instance) MenuUIManager::instance->Initialize();
  if (UpdateManager::instance) UpdateManager::instance->Initialize();
}

void GameManager::Update() {
  // Developer key: coins for testing the shop.
  if (!Input::GetKey(Key::J)) return;
  // The sum stops at the int32 limit instead of wrapping to a negative balance.
  const int32_t coins = SaturatingAdd(Prefs::GetInt(profile::kCoin), kDeveloperCoins);
  Prefs::SetInt(profile::kCoin, coins);
  Log::Info("Coin: {}", coins);
  if (MenuUIManager::instance) MenuUIManager::instance->UpdateCoinText();
}

// ---------------------------------------------------------------- start-up

void GameManager::TransferCoins() {
  // The copy overwrites the plain coin count, so it may happen only once: a second run would
  // replace coins earned since with the old amount. The flag is written last, so a start
  // interrupted before it repeats the copy instead of losing the coins.
  if (Prefs::GetInt(profile::kCoinTransfer) != 0) return;
  EncryptedPrefs::Initialize(encryptedPrefsPassword, encryptedPrefsSalt);
  Prefs::SetInt(profile::kCoin, EncryptedPrefs::GetInt(profile::kCoin));
  Prefs::SetInt(profile::kCoinTransfer, 1);
}

void GameManager::Initialize() {
  // SetDefaultPrefs raises kFirstInit itself, so later starts skip it and keep the profile.
  if (Prefs::GetInt(profile::kFirstInit) == 0) SetDefaultPrefs();
  SpawnPlayer();
}

// Builds playerCount players at the origin, the user at index 0 and AI players after it. All are
// left inactive: StartGame activates the user, and the identity step in ChangeGameMode activates
// the AI players.
void GameManager::SpawnPlayer() {
  if (!playerPrefab || !playersParent) {
    Log::Error("GameManager: no player template or players parent; the arena stays empty");
    return;
  }
  // A negative count turned into size_t would ask for an enormous reserve, hence the floor of 0.
  playerList.reserve(static_cast<size_t>(std::max(0, playerCount)));
  for (int32_t i = 0; i < playerCount; ++i) {
    PlayerController& player = playerPrefab(*playersParent);
    GameObject& object = player.gameObject();
    object.transform.SetPosition(glm::vec3(0.0f));
    object.transform.SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (i == 0) {
      player.playerType = PlayerController::PlayerType::Player;
      object.name = "Player";
      playerInGame = &player;
      if (camera) camera->target = &object;
    } else {
      player.playerType = PlayerController::PlayerType::AI;
      object.name = "AI";
      AiController& brain = object.AddComponent<AiController>();
      // Controller and brain point at each other, so both links have to be set together.
      player.aiController = &brain;
      brain.playerController = &player;
      // The upper bound of Range is exclusive, as the list picks below rely on, so this draws
      // level 0, 1 or 2.
      brain.skillLevel = static_cast<AiController::SkillLevel>(Random::Range(0, 3));
    }
    // Equals the player's place in playerList, because players are appended in the order they are
    // built.
    player.playerIndex = i;
    playerList.push_back(&player);
    object.SetActive(false);
  }
}

// ---------------------------------------------------------------- match

void GameManager::StartGame() {
  // Clears the mark left by CloseArena; the raised join count is dealt with further down.
  isClosingArena = false;
  currentGameState = GameState::Game;
  gameObject().engine().MarkNewScreen();
  RunStats::Add("matches");

  MenuUIManager* menu = MenuUIManager::instance;
  // A panel still open is closed for the match, and the flag that DeadCameraAnimation also uses is
  // raised so that the request is not lost.
  if (menu && menu->rateUsPanel && menu->rateUsPanel->activeSelf()) {
    menu->rateUsPanel->SetActive(false);
    menu->isShowRateUsPanel = true;
  }
  if (menu) menu->gameObject().SetActive(false);
  if (InGameUIManager* hud = InGameUIManager::instance) {
    hud->gameObject().SetActive(true);
    hud->Initialize();
  }
  if (FarmManager::instance) FarmManager::instance->Initialize();

  // Join the same running arena, or regenerate it.
  if (joinSameServerCount >= joinSameServerMaxCount) lastGameMode = GameMode::Last;
  // With a limit of 3, a regeneration sets the count to 0 and the next three starts in the same
  // mode raise it to 3. The start after that finds 3 >= 3, has lastGameMode set to Last, and so
  // lands in the else branch. Tag starts leave the count alone, so they do not use up the limit.
  if (lastGameMode == currentGameMode) {
    if (currentGameMode != GameMode::标记) joinSameServerCount = SaturatingAdd(joinSameServerCount, 1);
  } else {
    ChangeGameMode();
    joinSameServerCount = 0;
    RunStats::Add("regenerations");
  }
  // Also replaces the Last forced above; left in place, it would make the next start regenerate
  // too.
  lastGameMode = currentGameMode;

  // Without a user the arena still runs, but there is no camera move, absence clock or repeating
  // check to set up.
  if (!playerInGame) return;
  playerInGame->gameObject().SetActive(true);
  ApplyUsedSkinAndFont();
  playerInGame->Initialize();
  if (mainCamera) {
    const glm::vec3 user = playerInGame->transform().Position();
    const glm::vec3 at = mainCamera->transform().Position();
    // Only x and y follow the user; the camera keeps its own depth.
    mainCamera->transform().SetPosition(glm::vec3(user.x, user.y, at.z));
  }
  // Restarts the absence clock, so time spent before this match is not counted when focus returns.
  lastPauseTime = Time::realtimeSinceStartup();
  // DeadCameraAnimation cancels this by the same string, so the two names must stay equal.
  InvokeRepeating("CheckInternetConnectionInGame", kConnectionCheckPeriod, kConnectionCheckPeriod,
                  [this] { CheckInternetConnectionInGame(); });
}

// Finds the stored skin and font by name, taking the first match and falling back to the first
// record. With an empty catalogue the pointer stays null and the blob keeps the sprite or font it
// has.
void GameManager::ApplyUsedSkinAndFont() {
  const MenuUIManager* menu = MenuUIManager::instance;
  if (!menu || !playerInGame) return;
  const std::string usedSkin = Prefs::GetString(profile::kUsedSkin);
  const std::string usedFont = Prefs::GetString(profile::kUsedFont);
  // A damaged profile may name no record: the first one stands in.
  const SkinItemData* skin = menu->skinItemDatas.empty() ? nullptr : &menu->skinItemDatas.front();
  for (const SkinItemData& s : menu->skinItemDatas) {
    if (s.skinName == usedSkin) {
      skin = &s;
      break;
    }
  }
  const FontItemData* font = menu->fontItemDatas.empty() ? nullptr : &menu->fontItemDatas.front();
  for (const FontItemData& f : menu->fontItemDatas) {
    if (f.fontName == usedFont) {
      font = &f;
      break;
    }
  }
  // A name that differs from the stored one means the fallback was taken. The stored choice is not
  // rewritten, only reported.
  if (skin && skin->skinName != usedSkin) Log::Warn("UsedSkin '{}' is not in the catalogue; using '{}'", usedSkin, skin->skinName);
  if (font && font->fontName != usedFont) Log::Warn("UsedFont '{}' is not in the catalogue; using '{}'", usedFont, font->fontName);
  if (skin && playerInGame->eyeRenderer) playerInGame->eyeRenderer->sprite = skin->skinSprite;
  if (font && playerInGame->nickNameTextMesh) playerInGame->nickNameTextMesh->fontFamily = font->fontValue;
}

// Ends the user's run. The results routine gets its own copies of the numbers, while the
// lastPlayer fields keep them for RestartingGame. timeAlive goes to the results only, as a
// continued run does not restore it.
void GameManager::EndGame(int32_t lastScore, int32_t totalKills, float timeAlive, int32_t lastMass,
                          int32_t bombCount) {
  StartRoutine(DeadCameraAnimation(lastScore, totalKills, timeAlive, lastMass));
  lastPlayerMass = lastMass;
  lastPlayerTotalKill = totalKills;
  lastPlayerBombCount = bombCount;
  lastPlayerMaxScore = lastScore;
}

void GameManager::RestartGame() { StartRoutine(RestartingGame()); }

Routine GameManager::RestartingGame() {
  // Offsets the increment in StartGame, so that continuing a run does not count as another join.
  // At 3 of 3 the count drops to 2, StartGame rejoins the same arena and the count is back at 3.
  joinSameServerCount = SaturatingSub(joinSameServerCount, 1);
  co_await WaitSeconds{0.15f};
  StartGame();
  if (!playerInGame) co_return;
  PlayerController& user = *playerInGame;
  // Written after StartGame because that calls the user's Initialize. CheckInfo comes last so that
  // it works on the restored values.
  user.currentMass = lastPlayerMass;
  user.totalKill = lastPlayerTotalKill;
  user.bombCount = lastPlayerBombCount;
  user.maxScore = lastPlayerMaxScore;
  user.CheckInfo();
}

// ---------------------------------------------------------------- focus

void GameManager::OnApplicationFocus(bool hasFocus) {
  // Losing focus at 100 s and returning at 107 s changes nothing; returning at 109 s exceeds the
  // limit of 8 and calls ConnectionLost.
  const float now = Time::realtimeSinceStartup();
  if (!hasFocus) {
    lastPauseTime = now;
    return;
  }
  if (now - lastPauseTime > kAbsenceLimit) ConnectionLost();
}

void GameManager::ConnectionLost() {
  // An absence in the menu, or after the user has already died and become inactive, has no effect.
  // No other blob is passed, so nobody is named as the eater.
  if (IsActive(playerInGame) && currentGameState == GameState::Game) playerInGame->TakingDamage();
}

// ---------------------------------------------------------------- combat

void GameManager::CollisionBetweenPlayers(PlayerController& player1, PlayerController& player2) {
  // The masses are copied first, so both eating tests below use the values at contact even if the
  // first TakingDamage changes a blob.
  const float tol = eatingTolerance;
  const float m1 = static_cast<float>(player1.currentMass);
  const float m2 = static_cast<float>(player2.currentMass);
  // A shield on either side cancels the whole contact, and it comes before the ghost tests, so it
  // stops ghosts as well.
  if (player1.isHaveShield || player2.isHaveShield) return;
  using CT = PlayerController::CharacterType;
  // When both are ghosts, player1 takes the ghost's part.
  if (player1.currentCharacterType == CT::Ghost) return GhostContact(player1, player2);
  if (player2.currentCharacterType == CT::Ghost) return GhostContact(player2, player1);
  // Two blobs that have both reached their largest cell size leave each other alone, whatever
  // their masses.
  if (player1.GetCellSize() == player1.GetMaxCellSize() && player2.GetCellSize() == player2.GetMaxCellSize()) return;
  // With a tolerance of 0.9, mass 100 eats 89 because 90 > 89, but against 95 neither 90 > 95 nor
  // 85.5 > 100 holds and nothing happens. A tolerance below 1 keeps both tests from being true at
  // once.
  if (tol * m1 > m2) player2.TakingDamage(&player1);
  if (tol * m2 > m1) player1.TakingDamage(&player2);
}

void GameManager::GhostContact(PlayerController& ghost, PlayerController& other) {
  // During the pause the ghost can neither drain nor swallow. The test is for exactly 0, so
  // whatever runs the timer down has to end on 0.
  if (ghost.absorbTimer != 0.0f) return;
  const float mGhost = static_cast<float>(ghost.currentMass);
  const float mOther = static_cast<float>(other.currentMass);
  // Ghosts get a limit one tenth higher: with a tolerance of 0.9 a ghost of 100 swallows blobs
  // below about 99, where an ordinary blob stops at 90.
  if (mOther < eatingTolerance * 1.1f * mGhost) {
    other.TakingDamage(&ghost);
  } else {
    // A negative meal takes 18 percent of the blob's mass, rounded toward zero: 200 loses 36 and
    // 105 loses 18. The ghost gains no mass from it here, only its pause.
    other.EatFood(-TruncToInt(mOther * 0.18f));
    ghost.absorbTimer = 0.1f;
    RunStats::Add("drains");
  }
}

bool GameManager::AreFoes(const PlayerController& a, const PlayerController& b) const {
  switch (currentGameMode) {
    case GameMode::自由: return true;
    case GameMode::团队: return a.currentTeamModeColor != b.currentTeamModeColor;
    // Compares the current colours, not the temporaryTagModeColor that ChangeGameMode deals out.
    case GameMode::标记: return a.currentTagModeColor != b.currentTagModeColor;
    case GameMode::Last: return false;
  }
  return false;
}

// ---------------------------------------------------------------- modes and AI identity

void GameManager::ChangeGameMode() {
  // Regenerates the arena for currentGameMode. Each blob gets its colour before its identity step,
  // so the Initialize inside that step runs with the colour already dealt. The user receives a
  // colour too but keeps name, skin and mass.
  if (InGameUIManager::instance) InGameUIManager::instance->InitScoreBoard();
  auto identity = [this](PlayerController& ai) {
    // The rename happens while the object is off. Switching it on afterwards is also what first
    // activates an AI that SpawnPlayer left inactive.
    ai.gameObject().SetActive(false);
    ChangeAiNickname(ai);
    ai.gameObject().SetActive(true);
    const MenuUIManager* menu = MenuUIManager::instance;
    const int32_t skins = menu ? static_cast<int32_t>(menu->skinItemDatas.size()) : 0;
    const int32_t fonts = menu ? static_cast<int32_t>(menu->fontItemDatas.size()) : 0;
    // About 35 percent take the first record outright and the rest draw from the whole list, first
    // included. With 10 skins the first one therefore turns up about 41.5 percent of the time. For
    // an empty list the index is not used.
    const int32_t skin = Random::Value() > 0.35f ? Random::Range(0, skins) : 0;
    const int32_t font = Random::Value() > 0.35f ? Random::Range(0, fonts) : 0;
    if (skins > 0 && ai.eyeRenderer) ai.eyeRenderer->sprite = menu->skinItemDatas[static_cast<size_t>(skin)].skinSprite;
    if (fonts > 0 && ai.nickNameTextMesh) {
      ai.nickNameTextMesh->fontFamily = menu->fontItemDatas[static_cast<size_t>(font)].fontValue;
    }
    if (ai.aiController) ai.aiController->skillLevel = static_cast<AiController::SkillLevel>(Random::Range(0, 3));
    // The random mass of 0 to 1999 is set after Initialize so that it is the value the AI starts
    // with.
    ai.Initialize();
    SetRandomAiInfo(ai, 2000);
  };
  const int32_t count = static_cast<int32_t>(playerList.size());
  switch (currentGameMode) {
    case GameMode::标记: {
      // The most blobs one colour may hold: 30 players and 3 colours give 10. All four colours are
      // still in the draw, so some may end below that.
      const int32_t cap = count / std::max(tagModeColorCount, 1);
      using Tag = PlayerController::TagModeColor;
      std::vector<Tag> open = {Tag::Blue, Tag::Red, Tag::Green, Tag::Purple};
      int32_t counts[4] = {0, 0, 0, 0};
      for (PlayerController* p : playerList) {
        // Stops the split, so the remaining blobs would get neither colour nor identity. The check
        // on tagModeColorCount in ReadMatchData rules this out for loaded settings.
        if (open.empty()) {
          Log::Error("tag split: no colour left for player {}; check tagModeColorCount", p->playerIndex);
          break;
        }
        const int32_t pick = Random::Range(0, static_cast<int32_t>(open.size()));
        const Tag color = open[static_cast<size_t>(pick)];
        p->temporaryTagModeColor = color;
        // counts is indexed by the enum value, so the four colours must keep the values 0 to 3. A
        // full colour leaves the draw; with a cap of 0 it leaves after its first blob.
        if (++counts[static_cast<int>(color)] >= cap) open.erase(open.begin() + pick);
        if (p->playerType == PlayerController::PlayerType::AI) identity(*p);
      }
      break;
    }
    case GameMode::团队: {
      // With 31 players the first 15 share one colour and the other 16 get the other. The user
      // sits at index 0, in the first half, so the coin flip below is what varies the user's team.
      const int32_t half = count / 2;
      const bool firstHalfBlue = Random::Value() > 0.5f;
      for (int32_t i = 0; i < count; ++i) {
        PlayerController& p = *playerList[static_cast<size_t>(i)];
        p.currentTeamModeColor = (i < half) != firstHalfBlue ? PlayerController::TeamModeColor::Red
                                                             : PlayerController::TeamModeColor::Blue;
        if (p.playerType == PlayerController::PlayerType::AI) identity(p);
      }
      break;
    }
    case GameMode::自由:
      for (PlayerController* p : playerList) {
        if (p->playerType == PlayerController::PlayerType::AI) identity(*p);
      }
      break;
    case GameMode::Last:
      break;
  }
}

void GameManager::ChangeAiNickname(PlayerController& aiPlayer) {
  const std::vector<std::string>& names = NickNameList::nameList();
  // About 15 percent of AI players, or all of them when the list is empty, get the plain default
  // name.
  if (Random::Value() > 0.15f && !names.empty()) {
    aiPlayer.name = names[static_cast<size_t>(Random::Range(0, static_cast<int32_t>(names.size())))];
  } else {
    aiPlayer.name = "玩家";
  }
}

void GameManager::SetRandomAiInfo(PlayerController& aiPlayer, int32_t maxValue) {
  // maxValue itself is not drawn. CheckInfo follows so that whatever depends on the mass is
  // brought up to date.
  aiPlayer.currentMass = Random::Range(0, maxValue);
  aiPlayer.CheckInfo();
}

int32_t GameManager::GetFirstPlayerScore() {
  // The same value as the lower bound below, and it keeps the null leader of an empty list from
  // being dereferenced.
  if (playerList.empty()) return 1000;
  // The heaviest blob's mass: a walk, not a sort of every blob (it runs at
  // each AI's rebirth, and for every AI at once when a match starts).
  const PlayerController& first = *GetFirstPlayer();
  const int32_t mass = std::min(first.currentMass, first.maxMass);
  // 14 percent of the leader's mass, held between 1000 and 5000: 20000 gives 2800, 5000 gives 1000
  // and 50000 gives 5000.
  return std::clamp(RoundToInt(static_cast<float>(mass) * 0.14f), 1000, 5000);
}

// ---------------------------------------------------------------- leader and closing

namespace {
// A slot of the blob index for a pointer: its bits mixed (objects are 16-byte
// aligned), the top bits taken for a table of 2^bits slots.
size_t BlobSlot(const GameObject* object, int bits) {
  const auto key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object));
  // With bits at 4 the shift is 60 and the slot lies in 0 to 15. bits must be at least 1, since
  // shifting a 64-bit value by 64 is undefined.
  return static_cast<size_t>(((key >> 4) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}
}  // namespace

// A lookup may rebuild the mutable index although the method is const, so calls from several
// threads at once would need a lock.
PlayerController* GameManager::BlobOfObject(const GameObject* object) const {
  if (!object) return nullptr;
  const auto find = [&]() -> const BlobEntry* {
    if (blobsByObject_.empty()) return nullptr;
    const size_t mask = blobsByObject_.size() - 1;
    // Walks on from the hashed slot and wraps by the mask, which works because the table size is a
    // power of two. The walk ends at an empty slot, and the half-full limit makes sure there is
    // one.
    for (size_t i = BlobSlot(object, blobsByObjectBits_);; i = (i + 1) & mask) {
      const BlobEntry& e = blobsByObject_[i];
      if (e.object == object) return &e;
      if (!e.object) return nullptr;
    }
  };
  // The entry's blob still at its place in the list (read there, not from
  // the blob, whose record the caller may not need).
  const auto listed = [this](const BlobEntry& e) { return e.at < playerList.size() && playerList[e.at] == e.blob; };
  // The index counts as current while the list keeps its storage and its length. Reordering in
  // place changes neither, which is why a hit is still checked by listed.
  const bool fresh = blobsByObjectOf_ == playerList.data() && blobsByObjectCount_ == playerList.size();
  if (fresh) {
    const BlobEntry* e = find();
    // A miss in a current index is final; otherwise each query for an object that is no blob would
    // rebuild the table.
    if (!e) return nullptr;
    if (listed(*e)) return e->blob;
  }
  // First use, a changed list, or an entry that moved: the index made afresh,
  // open addressing at most half full, so a lookup reads one or two slots.
  int bits = 4;
  while ((size_t{1} << bits) < 2 * playerList.size()) ++bits;
  blobsByObjectBits_ = bits;
  // Sized for 100 players this is 256 slots, the first power of two not below 200. assign also
  // clears the old entries.
  blobsByObject_.assign(size_t{1} << bits, BlobEntry{});
  const size_t mask = blobsByObject_.size() - 1;
  for (size_t at = 0; at < playerList.size(); ++at) {
    PlayerController* p = playerList[at];
    if (!p) continue;
    const GameObject* o = &p->gameObject();
    size_t i = BlobSlot(o, bits);
    while (blobsByObject_[i].object && blobsByObject_[i].object != o) i = (i + 1) & mask;
    // The first blob of an object keeps its entry.
    if (!blobsByObject_[i].object) blobsByObject_[i] = BlobEntry{o, p, at};
  }
  // Recorded together with the finished table; the next call compares both to decide whether it
  // can skip the rebuild.
  blobsByObjectOf_ = playerList.data();
  blobsByObjectCount_ = playerList.size();
  const BlobEntry* e = find();
  return e ? e->blob : nullptr;
}

PlayerController* GameManager::GetFirstPlayer() {
  // The first of the greatest mass: what a stable sort, heaviest first, puts
  // in front (ties go to the lower index; inactive players count with their mass).
  PlayerController* leader = nullptr;
  for (PlayerController* p : playerList) {
    if (!leader || p->currentMass > leader->currentMass) leader = p;
  }
  return leader;
}

void GameManager::CheckFirstPlayer() {
  PlayerController* leader = GetFirstPlayer();
  // Clears the old mark and sets the new one in a single pass, so at most one blob in the list
  // carries it.
  for (PlayerController* p : playerList) p->isFirst = p == leader;
  // The first leader found is remembered without counting as a change.
  if (leader && leader != lastLeader_) {
    if (lastLeader_) RunStats::Add("crownChanges");
    lastLeader_ = leader;
  }
}

void GameManager::CloseArena() {
  isClosingArena = true;
  // Puts the count at its limit, so a StartGame that follows directly regenerates the arena.
  joinSameServerCount = joinSameServerMaxCount;
  RunStats::Add("arenaClosings");
  // The HUD's 3-2-1 countdown, which ends in ClosingArena.
  if (InGameUIManager::instance) {
    InGameUIManager::instance->CloseArena();
  } else {
    ClosingArena();
  }
}

void GameManager::ClosingArena() {
  // The loop walks playerList itself, so TakingDamage must not add or remove entries.
  for (PlayerController* p : playerList) {
    if (IsActive(p)) p->TakingDamage();
  }
}

// ---------------------------------------------------------------- results

Routine GameManager::DeadCameraAnimation(int32_t lastScore, int32_t totalKills, float timeAlive, int32_t lastMass) {
  // The ad layer's general ad break; the results do not wait for it.
  AgreementHealth::ADCallNative();
  // The results below wait until this zoom is over; without a camera they follow at once.
  if (mainCamera) {
    constexpr float kDeathCameraSize = 20.0f;
    float t = 0.0f;
    while (t < 1.0f) {
      // Starts from the current size each frame while t grows, so the zoom speeds up toward 20. t
      // rises by 0.8 a second, which makes it last about 1.25 seconds.
      mainCamera->orthographicSize = Lerp(mainCamera->orthographicSize, kDeathCameraSize, t);
      co_await NextFrame{};
      t += 0.8f * Time::deltaTime();
    }
  }
  // Each of these modes has its own record, beaten only by a strictly higher score. Tag keeps
  // none.
  if (currentGameMode == GameMode::自由 || currentGameMode == GameMode::团队) {
    const char* key = currentGameMode == GameMode::自由 ? profile::kFfaHighScore : profile::kTeamsHighScore;
    if (lastScore > Prefs::GetInt(key)) Prefs::SetInt(key, lastScore);
  }
  // Multiplied in 64 bits, as 50 million kills would already exceed int32; the clamp makes the
  // cast back lossless.
  const int64_t killCoins = int64_t{50} * totalKills;
  // A score of 3000 with 4 kills earns 500 + 200 = 700 coins. The division drops the remainder.
  const int32_t earned = SaturatingAdd(lastScore / 6, static_cast<int32_t>(std::clamp<int64_t>(killCoins, INT32_MIN, INT32_MAX)));
  Prefs::SetInt(profile::kCoin, SaturatingAdd(Prefs::GetInt(profile::kCoin), earned));
  if (MenuUIManager::instance) MenuUIManager::instance->UpdateCoinText();
  // Raised once by a score above 2500 and not lowered again here.
  if (Prefs::GetInt(profile::kSkill) == 0 && lastScore > 2500) Prefs::SetInt(profile::kSkill, 1);
  if (InGameUIManager::instance) {
    InGameUIManager::instance->ShowPlayerStatisticPanel(lastScore, totalKills, timeAlive, earned, lastMass);
  }
  CancelInvoke("CheckInternetConnectionInGame");
  // Asks for a rating only after a life of more than 150 seconds, and not once kPopupRated is set.
  if (Prefs::GetInt(profile::kPopupRated) == 0 && timeAlive > 150.0f && MenuUIManager::instance) {
    MenuUIManager::instance->isShowRateUsPanel = true;
  }
}

// ---------------------------------------------------------------- profile

void GameManager::SetDefaultPrefs() {
  // The default skin and font names serve twice: as keys marked with 1 here, and as the values
  // stored in kUsedSkin and kUsedFont below.
  Prefs::SetInt(profile::kDefaultSkin, 1);
  Prefs::SetInt(profile::kDefaultFont, 1);
  // Fills only an empty choice, so a skin already stored in the profile survives.
  if (Prefs::GetString(profile::kUsedSkin).empty()) Prefs::SetString(profile::kUsedSkin, profile::kDefaultSkin);
  if (Prefs::GetString(profile::kUsedFont).empty()) Prefs::SetString(profile::kUsedFont, profile::kDefaultFont);
  Prefs::SetInt(profile::kButtonPositions, profile::kDefaultButtonPositions);
  // Set last, so an interrupted first run goes through the defaults again.
  Prefs::SetInt(profile::kFirstInit, 1);
}

}  // namespace orb
