#pragma once
// The match manager: one per game scene, reached through GameManager::instance.
// It owns the arena settings (scene data), the list of all players (the user
// at index 0), the game mode and state. It creates every player once, starts
// matches, hands the user's death to the results, and ends the user's life
// when the application was away for too long.
//
// Sections: enumerations · fields · engine moments · match · combat ·
// modes and AI identity · profile · leader and closing.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "match/MatchData.h"
#include "platform/core/Color.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/physics/Physics.h"

namespace orb {

class Camera;
class FollowCamera;
class PlayerController;

class GameManager : public Component, public SingleInstance<GameManager>, public MatchSettings {
 public:
  GameManager() : SingleInstance(this) {}

  // ---------------------------------------------------------------- enumerations
  // The names are what the menu shows.
  enum class GameMode : int32_t { 自由 = 0, 团队 = 1, 标记 = 2, Last = 3 };
  enum class GameState : int32_t { Menu = 0, Game = 1 };

  // Builds one player object under parent and returns its controller.
  using PlayerTemplate = std::function<PlayerController&(GameObject& parent)>;

  // ---------------------------------------------------------------- fields
  // (the scene data's settings come from the MatchSettings base)
  float lastPauseTime = 0.0f;
  int32_t lastPlayerMass = 0;
  int32_t lastPlayerTotalKill = 0;
  int32_t lastPlayerBombCount = 0;
  int32_t lastPlayerMaxScore = 0;
  GameObject* playersParent = nullptr;
  int32_t joinSameServerCount = 0;
  FollowCamera* camera = nullptr;
  Camera* mainCamera = nullptr;
  GameMode lastGameMode = GameMode::Last;
  GameMode currentGameMode = GameMode::自由;
  GameState currentGameState = GameState::Menu;
  PlayerTemplate playerPrefab;
  PlayerController* playerInGame = nullptr;
  std::vector<PlayerController*> playerList;
  bool isClosingArena = false;
  GameObject* bombsParent = nullptr;

  // ---------------------------------------------------------------- engine moments
  void Awake() override;   // screen stays awake; 60 frames per second
  void Start() override;   // coin transfer, first-run defaults, players, menu, driver
  void Update() override;  // developer key J
  void OnApplicationFocus(bool hasFocus) override;

  // ---------------------------------------------------------------- match
  void StartGame();
  void EndGame(int32_t lastScore, int32_t totalKills, float timeAlive, int32_t lastMass, int32_t bombCount);
  void RestartGame();
  Routine RestartingGame();
  void ConnectionLost();
  void CheckInternetConnectionInGame() {}
  void FailedConnectionEndGame() {}

  // ---------------------------------------------------------------- combat
  // Resolves one touching pair of foes; player1 has the higher index.
  void CollisionBetweenPlayers(PlayerController& player1, PlayerController& player2);
  // Whether a and b are foes in the current mode: in free-for-all everyone
  // is, in teams and tag those of another team or tag colour; without a mode
  // nobody is.
  bool AreFoes(const PlayerController& a, const PlayerController& b) const;
  // The first blob of playerList whose scene object is object, or null.
  // A hashed index (the AI maps every query hit through it), made afresh
  // when the list has changed.
  PlayerController* BlobOfObject(const GameObject* object) const;

  // ---------------------------------------------------------------- modes and AI identity
  void ChangeGameMode();
  void ChangeAiNickname(PlayerController& aiPlayer);
  void SetRandomAiInfo(PlayerController& aiPlayer, int32_t maxValue);
  int32_t GetFirstPlayerScore();

  // ---------------------------------------------------------------- profile
  // First-run defaults of the profile.
  void SetDefaultPrefs();

  // ---------------------------------------------------------------- leader and closing
  // Marks the heaviest blob (ties to the lower index) as the leader; every
  // other blob loses the mark. The scoreboard refresh calls it.
  void CheckFirstPlayer();
  // The arena has grown rich: it is closing, and the next start regenerates it.
  void CloseArena();
  // The end of the closing: every blob still active dies, shields or not.
  void ClosingArena();

 private:
  void TransferCoins();
  void Initialize();
  void SpawnPlayer();
  Routine DeadCameraAnimation(int32_t lastScore, int32_t totalKills, float timeAlive, int32_t lastMass);
  void ApplyUsedSkinAndFont();
  PlayerController* GetFirstPlayer();
  // A ghost touching a blob: swallows it when it is small enough, else
  // drains it (at most once per absorb pause).
  void GhostContact(PlayerController& ghost, PlayerController& other);

  PlayerController* lastLeader_ = nullptr;  // for counting crown changes
  // Slots of an open-addressed table of 2^bits (empty: null object): the
  // first blob of each object with its place in the list, and the list it
  // was made of.
  struct BlobEntry {
    const GameObject* object = nullptr;
    PlayerController* blob = nullptr;
    size_t at = 0;
  };
  mutable std::vector<BlobEntry> blobsByObject_;
  mutable int blobsByObjectBits_ = 0;
  mutable const PlayerController* const* blobsByObjectOf_ = nullptr;
  mutable size_t blobsByObjectCount_ = 0;
};

}  // namespace orb
