#pragma once
// One blob in the arena, the user's or an AI's. Created once by GameManager
// and reused life after life: Initialize begins a life, TakingDamage ends it.
//
// Sections: enumerations · fields (the per-frame ones first, then the game's order) ·
// life · steering · per-frame update · mass rules · eating and combat ·
// abilities.
//
// Mass decides everything visible: drawn size, speed, boost strength, label
// size and, for the user, the camera zoom. All game arithmetic is single
// precision; mass sums saturate at the 32-bit limits.
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "match/MatchData.h"
#include "platform/core/Color.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"

namespace orb {

class AiController;
class Animator;
class Bomb;
class SpriteRenderer;
class TextRenderer;
class TrailRenderer;
class VirtualJoystick;
class XpFood;

class PlayerController : public Component, public PlayerSettings {
 public:
  // ---------------------------------------------------------------- enumerations
  enum class PlayerType : int32_t { Player = 0, AI = 1 };
  enum class CharacterType : int32_t { Circle = 0, Ghost = 1 };
  enum class TeamModeColor : int32_t { Blue = 0, Red = 1 };
  enum class TagModeColor : int32_t { Blue = 0, Red = 1, Green = 2, Purple = 3 };
  enum class SkillType : int32_t { Beginner = 0, Normal = 1 };

  // Where the parts sit on the body node (body units; the node scales with
  // the mass). The player template places them here and the controller puts
  // them back here (mirrored when the blob faces left).
  static constexpr float kFaceX = -0.25f;
  static constexpr float kFaceHeight = 2.6f;
  static constexpr float kThornHeight = 4.2f;
  // The nickname's height over the root at the smallest mass.
  static constexpr float kNickNameHeight = 4.5f;

  // ---------------------------------------------------------------- fields
  // (the scene data's settings come from the PlayerSettings base)
  // Read or written on every frame of a live blob, kept together after the
  // settings: a frame's walk over hundreds of blobs touches few cache lines
  // of each.
  GameObject* characterTransform = nullptr;
  Rigidbody2D* rb = nullptr;
  CircleCollider2D* circleCollider = nullptr;
  AiController* aiController = nullptr;
  SpriteRenderer* eyeRenderer = nullptr;
  SpriteRenderer* thornRenderer = nullptr;
  SpriteRenderer* crownRenderer = nullptr;
  GameObject* teethsTransform = nullptr;
  glm::quat newRotation{1.0f, 0.0f, 0.0f, 0.0f};
  float currentMovementSpeed = 0.0f;
  float cellSizeLerpSpeed = 0.0f;
  float startEyeYPosition = 0.0f;
  float startThornYPosition = 0.0f;
  float timeAlive = 0.0f;
  float boostTimer = 0.0f;
  float bombTimer = 0.0f;
  float ghostTimer = 0.0f;
  float slowMoveTimer = 0.0f;
  int32_t currentMass = 0;
  CharacterType currentCharacterType = CharacterType::Circle;
  PlayerType playerType = PlayerType::Player;
  bool isCanBoost = false;
  bool isCanThrowBomb = false;
  bool isFirst = false;
  bool isSlowMove = false;
  bool isDeath = false;

 private:
  // The last steering input of Move and its heading.
  struct MoveHeading {
    glm::vec3 input{0.0f};
    glm::vec2 direction{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool valid = false;
  };
  MoveHeading moveHeading_;
  // The eye's transform and the hull's object, found through eyeRenderer and
  // circleCollider and kept while those stay the same, so the per-frame
  // update reads neither component.
  const SpriteRenderer* eyeSeen_ = nullptr;
  Transform* eyeTransform_ = nullptr;
  const CircleCollider2D* hullSeen_ = nullptr;
  GameObject* hullObject_ = nullptr;
  // What CheckEyePosition last left settled: the face at its height, the
  // thorn and the turns written, on these parts, none of them watched. While
  // the facing and the heights stay the same it would write the same bits
  // again, so it reads none of the parts (about five cold lines a blob at
  // the largest arenas). Only this controller moves those nodes; where it
  // moves them otherwise (a change of form) it forgets this.
  enum class FaceSettled : uint8_t { None, Right, Left };
  FaceSettled faceSettled_ = FaceSettled::None;
  uint32_t faceEyeBits_ = 0;
  uint32_t faceThornBits_ = 0;
  const SpriteRenderer* faceThornSeen_ = nullptr;
  const GameObject* faceTeethSeen_ = nullptr;
  // What CheckCrown last switched on these two renderers: switching them the
  // same way again changes nothing, so neither is read. Only this controller
  // switches them; a change of form, which switches the thorn, forgets this.
  enum class CrownShown : uint8_t { None, Crown, Thorn, Neither };
  CrownShown crownShown_ = CrownShown::None;
  const SpriteRenderer* crownSeen_ = nullptr;
  const SpriteRenderer* crownThornSeen_ = nullptr;

 public:
  // The rest, in the game's order.
  Color currentColor;
  bool isMove = false;
  float startTeethsTransformYPosition = 0.0f;
  glm::vec2 newMouthScale{0.0f};
  Collider* thisCollider = nullptr;
  bool isGhostEndAnim = false;
  bool inPortal = false;
  SkillType currentSkill = SkillType::Beginner;  // the profile's skill; the user's blob only
  std::vector<SpriteRenderer*> teethRenderers;
  LayerMask foodLayerMask = 0;
  PolygonCollider2D* ghostCollider = nullptr;
  Collider* bombCollider = nullptr;
  std::string circlePlayerSprite;
  std::string ghostPlayerSprite;
  TrailRenderer* thisTrailRenderer = nullptr;
  Bomb* myBomb = nullptr;
  std::vector<XpFood*> myXpFoods;
  TeamModeColor currentTeamModeColor = TeamModeColor::Blue;
  TagModeColor temporaryTagModeColor = TagModeColor::Blue;
  TagModeColor currentTagModeColor = TagModeColor::Blue;
  int32_t playerIndex = 0;
  bool isHaveShield = true;
  float absorbTimer = 0.0f;
  int32_t totalKill = 0;
  SpriteRenderer* playerBodyRenderer = nullptr;
  Animator* playerBodyAnimator = nullptr;
  GameObject* teethAnimTransform = nullptr;
  int32_t maxScore = 0;
  std::string name;
  TextRenderer* nickNameTextMesh = nullptr;
  int32_t bombCount = 0;

 private:
  // The nickname's height and font size CheckInfoCanvas last wrote on this
  // label, whose node no transform watcher hears: most food eaten leaves
  // both as they are, and the label is then not read. Only this controller
  // writes them.
  const TextRenderer* labelSeen_ = nullptr;
  float labelHeight_ = 0.0f;
  float labelFontSize_ = 0.0f;

 public:

  // ---------------------------------------------------------------- life
  // Begins a life: spawn point, reset, colours, shield. The caller activates
  // the player first.
  void Initialize();

  // ---------------------------------------------------------------- steering
  // Pushes the blob along the heading of inputVector (x right, z up; only the
  // direction counts) for one time step and turns it that way. A zero vector
  // changes nothing. Inline: the joystick and the AI call it every physics step.
  void Move(const glm::vec3& inputVector) {
    if (inputVector == glm::vec3(0.0f)) return;
    if (!(moveHeading_.valid && inputVector == moveHeading_.input)) {
      // The heading's trigonometry, kept while the input stays the same (a
      // patrolling AI steers one vector for seconds): the same input gives
      // the same bits.
      const float radians = glm::radians(GetAngle2DFloat(inputVector));
      moveHeading_ = {inputVector, glm::vec2(std::cos(radians), std::sin(radians)),
                      glm::angleAxis(radians, glm::vec3(0.0f, 0.0f, 1.0f)), true};
    }
    float s = currentMovementSpeed;
    if (currentCharacterType == CharacterType::Ghost) {
      s *= isSlowMove ? ghostSlowMovementSpeedMultiplier : ghostMovementSpeedMultiplier;
    }
    if (rb) rb->AddImpulse(moveHeading_.direction * s * Time::deltaTime());
    newRotation = currentCharacterType == CharacterType::Circle ? moveHeading_.rotation
                                                                : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  }

  // Heading of v in degrees, counter-clockwise from screen-right, in [0, 360].
  static float GetAngle2DFloat(const glm::vec3& v) {
    glm::vec2 scaled(v.x * 360.0f, v.z * 360.0f);
    float angle = 0.0f;
    const float length = glm::length(scaled);
    if (length > 0.00001f) {
      scaled /= length;
      angle = glm::degrees(std::acos(glm::clamp(scaled.x, -1.0f, 1.0f)));
    }
    return v.z < 0.0f ? 360.0f - angle : angle;
  }
  // Whether a body turned as body is drawn facing right: its angle, rounded
  // to a thousandth of a degree, within [-1, 91] or [269, 361].
  static bool FacesRight(const Transform& body);
  static glm::quat GetAngle2DQuaternion(const glm::vec3& v) {
    return glm::angleAxis(glm::radians(GetAngle2DFloat(v)), glm::vec3(0.0f, 0.0f, 1.0f));
  }

  // ---------------------------------------------------------------- per frame
  // Called by UpdateManager only, while the player is active.
  void UpdateMe();
  // What UpdateMe reads, asked for ahead of the walk over every blob: first
  // the controller's own per-frame fields (which hold the part pointers),
  // then the parts those fields name. Hints only: nothing changes, and the
  // first stage reads nothing.
  void PrefetchOwnFields() const;
  void PrefetchParts() const;

  // ---------------------------------------------------------------- mass rules
  // Speed and labels after a change of mass.
  void CheckInfo();
  // The target drawn scale, and its cap.
  float GetCellSize() const;
  float GetMaxCellSize() const;

  // ---------------------------------------------------------------- eating and combat
  // Adds xp (may be negative) to the mass, never below 0.
  void EatFood(int32_t xp);
  // Kills this blob; otherPlayer is the killer, or null when the game kills.
  void TakingDamage(PlayerController* otherPlayer = nullptr);

  void OnTriggerEnter(Collider& other) override;
  void OnCollisionEnter(const Collision& collision) override;
  void OnCollisionStay(const Collision& collision) override;

  // ---------------------------------------------------------------- abilities
  // A dash that costs 5 % of the mass (nothing below mass 20) and leaves a
  // trail; ready again 0.5 s of circle time later. An AI dashes along its
  // steering (against it unless attacking), the user along the joystick; a
  // zero direction dashes somewhere at random. Ghosts cannot boost. The HUD's
  // boost button and the AI's countdowns call it.
  void Boost();
  // Leaves the blob's bomb behind where it is: its blast grows for a second
  // and slows hostile ghosts. Ready again 5 s of circle time later. Does not
  // check the stock (the HUD and the AI do); ghosts cannot throw.
  void ThrowBomb();
  // The portal dash of the user's blob: the body shrinks and grows back while,
  // after 0.2 s, the blob is flung along the held joystick (or at random) with
  // twice the boost. Start it with StartRoutine.
  Routine EnterPortal();

  // Exposed for the rules of other subsystems and tests.
  void ChangeCharacterType(CharacterType characterType);
  void CheckPlayerSize();
  void CheckInfoCanvas();
  void CheckBoostSpeed();

 private:
  void CheckCameraSize();
  void CheckEyePosition();
  void UnsettleFace() { faceSettled_ = FaceSettled::None; }
  void ForgetCrown() { crownShown_ = CrownShown::None; }
  void CheckCharacterType();
  void CheckPlayerType();
  void CheckSkill();
  void CheckGhostTimer();
  void CheckCrown();
  void PlaceAtSpawnPoint();
  void OnDeath(int32_t lastScore, int32_t lastMass);
  void Death(int32_t lastScore, int32_t lastMass);
  void AiSpawnAgain();
  void ShieldOff();
  Routine ShieldAnimation();
  Routine GhostEndAnimation();
  Routine PortalAnimation(SpriteRenderer* animGo);
  void DisableTrail();
  // The joystick that steers the user's blob.
  VirtualJoystick* UserJoystick();
  static glm::vec3 RandomDirection();
  // An impulse of strength along the heading of v.
  void Push(const glm::vec3& v, float strength);
  void SetBodyColor(const Color& color);
  // The colliders may sit on a node of their own that scales with the body
  // node but does not turn (so turning never reshapes them): copy the scale.
  void SyncColliderScale();

  // Scratch list of the spawn search, kept to avoid allocating per life.
  std::vector<Collider*> spawnHits_;
  VirtualJoystick* joystick_ = nullptr;
};

}  // namespace orb
