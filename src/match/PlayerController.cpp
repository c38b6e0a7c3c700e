/*
 * Runs one blob's life, for the user and the AI alike. Initialize starts a life, UpdateMe advances
 * it frame by frame, and physics callbacks bring in food, bombs and other blobs. Mass is the
 * central state: speed, boost strength, label, body scale and camera size are derived from it.
 * TakingDamage leads through OnDeath to Death, which ends the user's game or books an AI rebirth
 * that calls Initialize again. Face and crown writes are cached, so code that changes those parts
 * must drop the caches.
 */
#include "match/PlayerController.h"

#include <algorithm>
#include <bit>
#include <glm/gtc/quaternion.hpp>

#include "ai/AiController.h"
#include "arena/FarmManager.h"
#include "controls/VirtualJoystick.h"
#include "hud/InGameUIManager.h"
#include "match/Bomb.h"
#include "match/GameManager.h"
#include "match/MatchSounds.h"
#include "menu/MenuUIManager.h"
#include "menu/ProfileKeys.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Prefetch.h"
#include "platform/core/Random.h"
#include "platform/core/Stats.h"
#include "platform/ui/Selectable.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/store/ColorPrefs.h"
#include "platform/store/SettingsStore.h"

// Sections: life · per-frame update · mass rules · eating and combat · death ·
// abilities (forms, blinks, boost, bomb, portal dash).

namespace orb {
namespace {

constexpr float kSpawnEdge = 4.0f;
constexpr float kSpawnClearRadius = 40.0f;
// The search has no natural end when the arena is crowded; after this many
// draws the last spot is taken.
constexpr int kMaxSpawnDraws = 2000;
constexpr float kUserShieldTime = 1.5f;
constexpr float kAiShieldTime = 0.2f;
constexpr float kBlinkStep = 0.12f;
constexpr float kAiRebirthDelay = 8.0f;
constexpr float kUserRotationSpeed = 8.0f;
constexpr float kBoostCooldown = 0.5f;
constexpr float kBombCooldown = 5.0f;
constexpr float kPortalDashDelay = 0.2f;

// Lands exactly on the target once it is within one step, which CheckEyePosition needs to find the
// face settled. The zero test keeps the division from seeing an empty gap.
glm::vec2 MoveTowards(glm::vec2 from, glm::vec2 to, float maxStep) {
  const glm::vec2 gap = to - from;
  const float length = glm::length(gap);
  if (length <= maxStep || length == 0.0f) return to;
  return from + gap / length * maxStep;
}

float MoveTowards(float from, float to, float maxStep) {
  if (std::abs(to - from) <= maxStep) return to;
  return from + (to > from ? maxStep : -maxStep);
}

// "skins/Skin3" -> "Skin3": a picture's own name.
std::string PictureName(const std::string& sprite) {
  const size_t slash = sprite.find_last_of('/');
  return slash == std::string::npos ? sprite : sprite.substr(slash + 1);
}

const glm::quat kIdentity(1.0f, 0.0f, 0.0f, 0.0f);
const glm::quat kHalfTurnX = glm::angleAxis(glm::radians(180.0f), glm::vec3(1.0f, 0.0f, 0.0f));

}  // namespace

// ---------------------------------------------------------------- life

void PlayerController::PlaceAtSpawnPoint() {
  const GameManager& gm = *GameManager::instance;
  const int32_t e = static_cast<int32_t>(kSpawnEdge);
  glm::vec2 spot(0.0f);
  int draws = 0;
  // Draws whole-number spots four units inside the arena: the default range of -250 to 250 gives
  // bounds of -246 and 246. A spot is taken when nothing on the player layers lies within 40
  // units; when the draws run out, the last one is used even if occupied.
  while (true) {
    const int32_t x = Random::Range(gm.areaRangeX[0] + e, gm.areaRangeX[1] - e);
    const int32_t y = Random::Range(gm.areaRangeY[0] + e, gm.areaRangeY[1] - e);
    spot = glm::vec2(static_cast<float>(x), static_cast<float>(y));
    if (Physics2D::OverlapCircleAll(spot, kSpawnClearRadius, gm.playerLayerMask, spawnHits_) == 0) break;
    if (++draws >= kMaxSpawnDraws) {
      Log::Warn("spawn: no free spot for '{}' after {} draws; the arena is too crowded", name, draws);
      break;
    }
  }
  const glm::vec3 p(spot, transform().localPosition().z);
  // A simulated body is moved along with the transform and loses its old velocity, or a reborn
  // blob would carry over the motion of its last life.
  if (rb && rb->IsSimulated()) {
    rb->MovePosition(spot);
    rb->SetVelocity(glm::vec2(0.0f));
  }
  transform().SetPosition(p);
  transform().hasPreviousStepPosition = false;
}

// Starts a life, first or repeated, by resetting what the last one left behind. The colour is
// settled before the label and trail copy it at the end. GameManager::instance and
// characterTransform must exist, as neither is checked.
void PlayerController::Initialize() {
  GameManager& gm = *GameManager::instance;
  PlaceAtSpawnPoint();

  newRotation = characterTransform->transform.localRotation();
  characterTransform->transform.SetLocalScale(glm::vec3(defaultPlayerSize, 1.0f));
  SyncColliderScale();

  isHaveShield = true;
  isFirst = false;
  isCanThrowBomb = true;
  isCanBoost = true;
  bombCount = 2;
  // OnDeath left the speed at zero, and CheckInfo does not recompute a dead blob's speed, so this
  // must be cleared before CheckInfo runs.
  isDeath = false;
  isGhostEndAnim = false;
  inPortal = false;
  isSlowMove = false;
  totalKill = 0;
  currentMass = minMass;
  timeAlive = absorbTimer = boostTimer = bombTimer = 0.0f;
  startEyeYPosition = kFaceHeight;
  startThornYPosition = kThornHeight;
  startTeethsTransformYPosition = 0.0f;
  if (eyeRenderer) eyeRenderer->color.a = 1.0f;
  newMouthScale = glm::vec2(1.0f, 1.0f);
  if (thisTrailRenderer) thisTrailRenderer->SetEnabled(false);

  CheckInfo();
  ChangeCharacterType(CharacterType::Circle);
  CheckSkill();

  teethRenderers.clear();
  if (teethAnimTransform) {
    for (GameObject* tooth : teethAnimTransform->Children()) {
      teethRenderers.push_back(tooth->GetComponent<SpriteRenderer>());
    }
  }

  bool colored = true;
  Color body = currentColor;
  switch (gm.currentGameMode) {
    case GameManager::GameMode::自由:
      if (playerType == PlayerType::Player) {
        body = ColorPrefs::GetColor(profile::ColorKey(PictureName(eyeRenderer ? eyeRenderer->sprite : std::string{})));
      } else {
        const int32_t i = Random::Range(0, static_cast<int32_t>(gm.inGameObjectColors.size()));
        body = gm.inGameObjectColors[static_cast<size_t>(i)];
        gm.SetRandomAiInfo(*this, gm.GetFirstPlayerScore());
      }
      break;
    case GameManager::GameMode::团队:
      body = currentTeamModeColor == TeamModeColor::Red ? gm.teamModeRedColor : gm.teamModeBlueColor;
      if (playerType == PlayerType::AI) gm.SetRandomAiInfo(*this, gm.GetFirstPlayerScore());
      break;
    case GameManager::GameMode::标记:
      // TakingDamage stored the killer's colour in temporaryTagModeColor. The blob takes it on
      // here, so it changes sides when its next life begins and not at the moment of death.
      currentTagModeColor = temporaryTagModeColor;
      switch (currentTagModeColor) {
        case TagModeColor::Blue: body = gm.tagModeBlueColor; break;
        case TagModeColor::Red: body = gm.tagModeRedColor; break;
        case TagModeColor::Green: body = gm.tagModeGreenColor; break;
        case TagModeColor::Purple: body = gm.tagModePurpleColor; break;
      }
      if (playerType == PlayerType::AI) gm.SetRandomAiInfo(*this, 1500);
      break;
    case GameManager::GameMode::Last:
      colored = false;
      break;
  }
  if (colored) {
    currentColor = body;
    SetBodyColor(currentColor);
    if (thornRenderer) thornRenderer->color = currentColor;
    for (SpriteRenderer* tooth : teethRenderers) {
      if (tooth) tooth->color = currentColor;
    }
  }

  float shieldTime = kUserShieldTime;
  if (playerType == PlayerType::AI) {
    if (nickNameTextMesh) {
      nickNameTextMesh->text = name;
      nickNameTextMesh->SetEnabled(true);
    }
    if (aiController) aiController->Initialize();
    // Drops a rebirth still waiting from an earlier death, which would otherwise start this life
    // over partway through.
    CancelInvoke("AiSpawnAgain");
    shieldTime = kAiShieldTime;
  } else {
    name = MenuUIManager::instance ? MenuUIManager::instance->NickName() : std::string{};
    if (nickNameTextMesh) {
      nickNameTextMesh->text = name;
      nickNameTextMesh->SetEnabled(true);
    }
    rotationSpeed = kUserRotationSpeed;
  }

  // The user's blinking repeats for as long as isHaveShield stays set, so the flag is raised
  // before this and ShieldOff ends both.
  StartRoutine(ShieldAnimation());
  Invoke("ShieldOff", shieldTime, [this] { ShieldOff(); });

  if (nickNameTextMesh) nickNameTextMesh->color = currentColor;
  if (thisTrailRenderer) {
    thisTrailRenderer->startColor = currentColor;
    thisTrailRenderer->endColor = currentColor;
  }
}

void PlayerController::SetBodyColor(const Color& color) {
  if (playerBodyRenderer) playerBodyRenderer->color = color;
}

// ---------------------------------------------------------------- per-frame update

void PlayerController::UpdateMe() {
  Transform& body = characterTransform->transform;
  // Turns part of the remaining way each frame: at 60 frames a second, a speed of 8 covers about
  // 13 percent of it. This comes first because CheckEyePosition reads the turned body.
  body.SetLocalRotation(glm::slerp(body.localRotation(), newRotation, Time::deltaTime() * rotationSpeed));
  CheckCharacterType();
  CheckPlayerType();
  CheckPlayerSize();
  CheckCrown();
}

// Fetches everything from the start of the object to the end of crownThornSeen_, so a per-frame
// field declared after that one would fall outside.
void PlayerController::PrefetchOwnFields() const {
  // The component's own head (its object) through the last per-frame field.
  const char* self = reinterpret_cast<const char*>(this);
  const char* last = reinterpret_cast<const char*>(&crownThornSeen_ + 1);
  PrefetchBytes(self, static_cast<unsigned>(last - self));
}

void PlayerController::PrefetchParts() const {
  const GameObject& root = gameObject();
  PrefetchBytes(&root, sizeof(Transform) + 24);  // the transform, the parent and the activity
  if (characterTransform) PrefetchLine(&characterTransform->transform);
  // A settled face is not read (CheckEyePosition), nor a crown and thorn
  // switched as CheckCrown last left them.
  const bool faceRead = faceSettled_ == FaceSettled::None;
  const bool crownRead = crownShown_ == CrownShown::None;
  if (faceRead && eyeRenderer == eyeSeen_) PrefetchLine(eyeTransform_);
  if ((faceRead || crownRead) && thornRenderer) PrefetchLine(thornRenderer);
  if (crownRead && crownRenderer) PrefetchLine(crownRenderer);
  if (faceRead && teethsTransform) PrefetchLine(&teethsTransform->transform);
  if (circleCollider == hullSeen_) PrefetchLine(hullObject_);
  if (aiController) PrefetchBytes(aiController, sizeof(AiController) / 2 + 64);
}

// Boost and bomb cooldowns run down in circle form alone. A blob that turns ghost with 2 seconds
// left on its bomb still has 2 seconds left when it turns back, because CheckGhostTimer does not
// touch those timers.
void PlayerController::CheckCharacterType() {
  if (currentCharacterType == CharacterType::Circle) {
    CheckEyePosition();
    const float dt = Time::deltaTime();
    if (!isCanBoost) {
      if (boostTimer > 0.0f) boostTimer -= dt;
      if (boostTimer <= 0.0f) {
        boostTimer = 0.0f;
        isCanBoost = true;
      }
    }
    if (!isCanThrowBomb) {
      if (bombTimer > 0.0f) bombTimer -= dt;
      if (bombTimer <= 0.0f) {
        bombTimer = 0.0f;
        isCanThrowBomb = true;
      }
    }
  } else {
    CheckGhostTimer();
  }
}

void PlayerController::CheckPlayerType() {
  if (playerType == PlayerType::AI) {
    if (aiController) {
      if (aiController->currentState) aiController->currentState->UpdateState();
      aiController->CheckTimer();
    }
  } else {
    timeAlive += Time::deltaTime();
    CheckCameraSize();
  }
}

bool PlayerController::FacesRight(const Transform& body) {
  // Far from the 91 and 269 degree edges the sign of the body's x axis
  // decides (the axis within 88.8 degrees of right or of left); only near
  // them is the angle worked out and rounded.
  const glm::vec3 axis = body.localRotation() * glm::vec3(1.0f, 0.0f, 0.0f);
  const float across = axis.x * axis.x;
  // At 92 degrees the x part is about -0.035 and its square, 0.0012, passes the limit, so the sign
  // answers left. At 90.5 degrees the square is below 0.0001 and the angle decides: it lies under
  // 91, so the body still faces right although its axis points slightly left.
  if (across > 0.0004f * (across + axis.y * axis.y)) return axis.x > 0.0f;
  float z = body.LocalAngle();
  if (z < 0.0f) z += 360.0f;
  // The angle comes back from a quaternion: drop the last bits of float noise
  // so that a body set to exactly 91 degrees reads 91.
  z = std::round(z * 1000.0f) / 1000.0f;
  return (z >= -1.0f && z <= 91.0f) || (z >= 269.0f && z <= 361.0f);
}

// Keeps the face upright as the body turns. Facing left, the body is upside down, so the heights
// change sign and the parts get half a turn about x. The eye slides to its height at 50 units a
// second while the thorn jumps there. Once all is in place, later calls return early, so code that
// moves these parts elsewhere must call UnsettleFace or its change stays unnoticed.
void PlayerController::CheckEyePosition() {
  const bool facingRight = FacesRight(characterTransform->transform);
  const float eyeY = facingRight ? startEyeYPosition : -startEyeYPosition;
  const float thornY = facingRight ? startThornYPosition : -startThornYPosition;
  const FaceSettled facing = facingRight ? FaceSettled::Right : FaceSettled::Left;
  const uint32_t eyeBits = std::bit_cast<uint32_t>(eyeY);
  const uint32_t thornBits = std::bit_cast<uint32_t>(thornY);
  if (faceSettled_ == facing && faceEyeBits_ == eyeBits && faceThornBits_ == thornBits && eyeRenderer == eyeSeen_ &&
      thornRenderer == faceThornSeen_ && teethsTransform == faceTeethSeen_) {
    return;  // the parts hold what the writes below would put there again
  }
  const float step = 50.0f * Time::deltaTime();
  const glm::quat turn = facingRight ? kIdentity : kHalfTurnX;
  // Settled once the face is at its height, if no transform watcher hears
  // of these writes (a watcher is told of every write, equal or not).
  bool settled = true;
  if (eyeRenderer) {
    if (eyeRenderer != eyeSeen_) {
      eyeSeen_ = eyeRenderer;
      eyeTransform_ = &eyeRenderer->transform();
    }
    Transform& eye = *eyeTransform_;
    const glm::vec2 at = MoveTowards(glm::vec2(eye.localPosition()), glm::vec2(eye.localPosition().x, eyeY), step);
    eye.SetLocalPosition(glm::vec3(at, eye.localPosition().z));
    eye.SetLocalRotation(turn);
    settled = std::bit_cast<uint32_t>(at.y) == eyeBits && !eye.watcher();
  } else {
    eyeSeen_ = nullptr;
    eyeTransform_ = nullptr;
  }
  if (thornRenderer) {
    Transform& thorn = thornRenderer->transform();
    thorn.SetLocalPosition(glm::vec3(thorn.localPosition().x, thornY, thorn.localPosition().z));
    thorn.SetLocalRotation(turn);
    settled = settled && !thorn.watcher();
  }
  if (teethsTransform) {
    teethsTransform->transform.SetLocalRotation(turn);
    settled = settled && !teethsTransform->transform.watcher();
  }
  faceSettled_ = settled ? facing : FaceSettled::None;
  faceEyeBits_ = eyeBits;
  faceThornBits_ = thornBits;
  faceThornSeen_ = thornRenderer;
  faceTeethSeen_ = teethsTransform;
}

// Closes the gap to the target scale faster the wider it is. From 0.5 to 1.0 the speed is 10, so a
// sixtieth of a second gives a step of 0.167 along the diagonal of both axes, and each grows by
// about 0.118. The collider then takes the new scale.
void PlayerController::CheckPlayerSize() {
  const float g = GetCellSize();
  Transform& body = characterTransform->transform;
  cellSizeLerpSpeed = std::abs(g - body.localScale().x) * 20.0f;
  const glm::vec2 scale =
      MoveTowards(glm::vec2(body.localScale().x, body.localScale().y), glm::vec2(g, g), Time::deltaTime() * cellSizeLerpSpeed);
  body.SetLocalScale(glm::vec3(scale, body.localScale().z));
  SyncColliderScale();
}

void PlayerController::SyncColliderScale() {
  if (!circleCollider) return;
  if (circleCollider != hullSeen_) {
    hullSeen_ = circleCollider;
    hullObject_ = &circleCollider->gameObject();
  }
  GameObject& hull = *hullObject_;
  if (&hull == characterTransform) return;
  const glm::vec3& s = characterTransform->transform.localScale();
  if (hull.transform.localScale() != s) hull.transform.SetLocalScale(s);
}

void PlayerController::CheckCameraSize() {
  const GameManager* gm = GameManager::instance;
  if (!gm || !gm->mainCamera) return;
  const float capped = static_cast<float>(std::min(currentMass, maxMass));
  // Comes to 37 plus 0.014 per unit of mass up to maxMass: 51 at mass 1000 and 177 at 10000. A
  // settled blob of mass 1000 has scale 1.5, which makes the lag below 500, so with minMass 10 the
  // view changes by 7.5 units a second.
  const float target = capped / 50.0f + 37.0f + capped * (-0.006f);
  const float lag = std::abs(static_cast<float>(currentMass) - characterTransform->transform.localScale().x * sizeMultiplier);
  const float step = lag / static_cast<float>(minMass) * 0.15f * Time::deltaTime();
  gm->mainCamera->orthographicSize = MoveTowards(gm->mainCamera->orthographicSize, target, step);
}

void PlayerController::CheckSkill() {
  // Only the user's speed reads the skill; an AI's life does not ask the
  // profile store (a query of its own on every rebirth).
  if (playerType != PlayerType::Player) return;
  currentSkill = static_cast<SkillType>(Prefs::GetInt(profile::kSkill));
}

// Shows the crown in place of the thorn on a circle with isFirst set, the thorn on other circles,
// and neither on a ghost. The last choice is remembered, so code that switches these parts
// elsewhere must call ForgetCrown.
void PlayerController::CheckCrown() {
  const bool circle = currentCharacterType == CharacterType::Circle;
  const CrownShown shown = isFirst && circle ? CrownShown::Crown : circle ? CrownShown::Thorn : CrownShown::Neither;
  if (shown == crownShown_ && crownRenderer == crownSeen_ && thornRenderer == crownThornSeen_) return;
  if (shown == CrownShown::Crown) {
    if (crownRenderer) crownRenderer->SetEnabled(true);
    if (thornRenderer) thornRenderer->SetEnabled(false);
  } else {
    if (crownRenderer) crownRenderer->SetEnabled(false);
    if (thornRenderer) thornRenderer->SetEnabled(circle);
  }
  crownShown_ = shown;
  crownSeen_ = crownRenderer;
  crownThornSeen_ = thornRenderer;
}

// ---------------------------------------------------------------- mass rules

float PlayerController::GetCellSize() const {
  const float k = sizeMultiplier;
  // Half a unit plus mass over the multiplier. With the defaults, mass 10 gives 0.51 and mass 1000
  // gives 1.5; the upper limit of 10 is reached at mass 9500, and further growth no longer shows
  // in the scale.
  float g = (0.5f * k + static_cast<float>(currentMass)) / k;
  if (g < 0.5f) g = 0.5f;
  if (g > GetMaxCellSize()) g = GetMaxCellSize();
  return g;
}

float PlayerController::GetMaxCellSize() const { return static_cast<float>(maxMass) / sizeMultiplier; }

// Works a living blob's speed out anew from its mass, so the user's factor does not pile up from
// call to call. By default it starts at 110, loses 0.021 per unit and meets the floor of 45 at a
// mass of about 3095. The user's factor comes after the floor, so a heavy Beginner keeps 52.2.
void PlayerController::CheckInfo() {
  if (!isDeath) {
    currentMovementSpeed = startMovementSpeed + static_cast<float>(currentMass) * (-0.021f);
    if (currentMovementSpeed < minMovementSpeed) currentMovementSpeed = minMovementSpeed;
  }
  CheckInfoCanvas();
  if (playerType == PlayerType::Player) {
    currentMovementSpeed *= currentSkill == SkillType::Beginner ? 1.16f : 1.06f;
    if (InGameUIManager::instance) InGameUIManager::instance->CheckScoreText();
  }
}

// Height and font size are cut to whole numbers, so small mass changes can leave the label alone:
// mass 510 and 520 both give font size 30. A ghost's label rises faster with mass, so a change of
// form needs this call too.
void PlayerController::CheckInfoCanvas() {
  if (!nickNameTextMesh) return;
  const float capped = static_cast<float>(std::min(currentMass, maxMass));
  const float perMass = currentCharacterType == CharacterType::Circle ? 0.011f : 0.012f;
  const float height = static_cast<float>(TruncToInt(kNickNameHeight + capped * perMass));
  const float fontSize = static_cast<float>(TruncToInt(15.0f + capped * 0.03f));
  // Whole numbers: == tells the same bits apart (no -0, no NaN).
  if (nickNameTextMesh == labelSeen_ && height == labelHeight_ && fontSize == labelFontSize_) return;
  Transform& label = nickNameTextMesh->transform();
  const glm::vec3 at = label.localPosition();
  label.SetLocalPosition(glm::vec3(at.x, height, at.z));
  nickNameTextMesh->fontSize = fontSize;
  // A watched label is not recorded as seen, so the next call writes it again and the watcher is
  // told.
  labelSeen_ = label.watcher() ? nullptr : nickNameTextMesh;
  labelHeight_ = height;
  labelFontSize_ = fontSize;
}

// Adds 0.02 per unit of mass to a base of 100 and cuts the result to a whole number: 120 at mass
// 1010, and 300 at the default cap.
void PlayerController::CheckBoostSpeed() {
  const float capped = static_cast<float>(std::min(currentMass, maxMass));
  boostSpeed = TruncToInt((capped * 0.06f + 100.0f) + capped * (-0.04f));
}

// ---------------------------------------------------------------- eating and combat

void PlayerController::EatFood(int32_t xp) {
  // Food, kills and the cost of a boost all come through here; a negative xp takes mass away, down
  // to zero at the least. maxScore keeps the peak, so losing mass does not lower it. Speed, label
  // and boost strength follow, as they read the new mass.
  currentMass = std::max(SaturatingAdd(currentMass, xp), 0);
  if (currentMass > maxScore) maxScore = currentMass;
  CheckInfo();
  CheckBoostSpeed();
}

void PlayerController::OnTriggerEnter(Collider& other) {
  GameObject& item = other.gameObject();
  const bool circle = currentCharacterType == CharacterType::Circle;
  if (item.tag == "Food" && circle) {
    item.SetActive(false);
    if (FarmManager::instance) FarmManager::instance->inActiveFoods.push_back(&item);
    // A small blob grows twice as fast: a piece is worth 2 up to mass 499 and 1 from 500 on.
    EatFood(currentMass <= 499 ? 2 : 1);
    if (playerType == PlayerType::Player) RunStats::Add("userFoodEaten");
    PlayUserEffect(*this, sound::Sfx::Eat);
  }
  if (item.tag == "MegaFood" && circle) {
    item.SetActive(false);
    EatFood(300);
    if (playerType == PlayerType::Player) RunStats::Add("userMegaFoodEaten");
    PlayUserEffect(*this, sound::Sfx::MegaFood);
  }
  if (item.tag == "GhostBonus" && !isHaveShield) {
    item.SetActive(false);
    // A ghost uses the bonus up: its time is not renewed.
    if (currentCharacterType == CharacterType::Circle) {
      ChangeCharacterType(CharacterType::Ghost);
      RunStats::Add("ghostBonusesTaken");
      PlayUserEffect(*this, sound::Sfx::GhostOn);
      if (playerType == PlayerType::Player) RunStats::Add("userGhostBonusesTaken");
    } else {
      RunStats::Add("ghostBonusesWasted");
    }
  }
  // A bomb affects ghosts alone here. One from a foe slows the ghost for 3.5 seconds, and a second
  // one sets the timer back to 3.5 without adding to it. CheckGhostTimer counts it down, and
  // returning to circle form ends it early.
  if (item.tag == "Bomb" && currentCharacterType == CharacterType::Ghost && &other != bombCollider) {
    const Bomb* bomb = item.GetComponent<Bomb>();
    const PlayerController* owner = bomb ? bomb->player : nullptr;
    if (!owner) return;
    if (GameManager::instance->AreFoes(*owner, *this)) {
      isSlowMove = true;
      slowMoveTimer = 3.5f;
    }
  }
}

void PlayerController::OnCollisionEnter(const Collision& collision) {
  if (!collision.gameObject || collision.gameObject->tag != "Block") return;
  if (playerType != PlayerType::AI || !aiController) return;
  if (aiController->isChangePositionAI) return;
  if (aiController->patrolState && aiController->currentState == aiController->patrolState) {
    aiController->patrolState->randomMovementVector *= -1.0f;
  }
}

void PlayerController::OnCollisionStay(const Collision& collision) {
  if (!collision.gameObject || collision.gameObject->tag != "Player" || !collision.rigidbody) return;
  PlayerController* o = collision.rigidbody->gameObject().GetComponent<PlayerController>();
  if (!o || o == this) return;
  if (currentCharacterType == CharacterType::Ghost && o->currentCharacterType == CharacterType::Ghost) return;
  GameManager& gm = *GameManager::instance;
  if (gm.currentGameMode == GameManager::GameMode::Last) return;
  if (gm.AreFoes(*this, *o)) {
    // Both blobs of a touching pair can get this callback, so only the one with the higher index
    // reports the fight: of 3 and 7, blob 7 does.
    if (o->playerIndex < playerIndex) gm.CollisionBetweenPlayers(*this, *o);
  } else if (o->currentMass > currentMass && playerType == PlayerType::AI && aiController) {
    aiController->ChangePositionPatrol();
  }
}

// Kills this blob and credits otherPlayer. With null there is no killer: the shield does not help
// and nobody gains. Otherwise a shield stops everything before any reward is given. Score and mass
// are copied before being zeroed, because the killer's share and EndGame need the old values.
void PlayerController::TakingDamage(PlayerController* otherPlayer) {
  if (!otherPlayer) {
    const int32_t lastScore = maxScore;
    const int32_t lastMass = currentMass;
    currentMass = 0;
    maxScore = 0;
    OnDeath(lastScore, lastMass);
    return;
  }
  PlayerController& k = *otherPlayer;
  if (isHaveShield) return;
  k.bombCount = SaturatingAdd(k.bombCount, 1);
  if (k.playerType == PlayerType::Player) {
    if (InGameUIManager::instance) {
      InGameUIManager::instance->ShowCustomNotification(InGameUIManager::NotificationType::KillNotification, name);
    }
    k.totalKill = SaturatingAdd(k.totalKill, 1);
    RunStats::Add("userKills");
    PlayUserEffect(k, sound::Sfx::Kill);
  } else if (playerType == PlayerType::Player) {
    RunStats::Add("userKilledByAi");
  }
  const int32_t lastScore = maxScore;
  const int32_t lastMass = currentMass;
  maxScore = 0;
  currentMass = 0;
  // A killer in ghost form gets the bomb but no mass. Otherwise a victim of mass 200 brings the
  // user 110 and an AI 130.
  if (k.currentCharacterType != CharacterType::Ghost) {
    const float share = k.playerType == PlayerType::Player ? 0.55f : 0.65f;
    k.EatFood(RoundToInt(static_cast<float>(lastMass) * share));
  }
  if (GameManager::instance->currentGameMode == GameManager::GameMode::标记) {
    if (temporaryTagModeColor != k.currentTagModeColor) RunStats::Add("tagColourChanges");
    temporaryTagModeColor = k.currentTagModeColor;
  }
  OnDeath(lastScore, lastMass);
}

// ---------------------------------------------------------------- death

void PlayerController::OnDeath(int32_t lastScore, int32_t lastMass) {
  isDeath = true;
  isCanThrowBomb = false;
  isCanBoost = false;
  // thisCollider is the collider of the current form, so the one in use goes off;
  // ChangeCharacterType turns the circle's on again in the next life.
  if (thisCollider) thisCollider->SetEnabled(false);
  currentMovementSpeed = 0.0f;
  Death(lastScore, lastMass);
}

// The object is switched off first, so an AI's rebirth is booked on an inactive blob and
// AiSpawnAgain has to switch it on itself. The user is not reborn here; EndGame receives the
// figures of the finished life.
void PlayerController::Death(int32_t lastScore, int32_t lastMass) {
  gameObject().SetActive(false);
  GameManager& gm = *GameManager::instance;
  if (playerType == PlayerType::Player) {
    RunStats::Add("userDeaths");
    PlayUserEffect(*this, sound::Sfx::Death);
    if (InGameUIManager* hud = InGameUIManager::instance; hud && hud->pauseButton) hud->pauseButton->interactable = true;
    gm.EndGame(lastScore, totalKill, timeAlive, lastMass, bombCount);
  } else {
    RunStats::Add("aiDeaths");
    if (aiController) aiController->OnDeath();
    if (!gm.isClosingArena) Invoke("AiSpawnAgain", kAiRebirthDelay, [this] { AiSpawnAgain(); });
  }
}

void PlayerController::AiSpawnAgain() {
  // The arena may have begun closing during the eight seconds since Death checked.
  if (GameManager::instance->isClosingArena) return;
  gameObject().SetActive(true);
  Initialize();
  RunStats::Add("aiRebirths");
}

// ---------------------------------------------------------------- abilities

void PlayerController::ChangeCharacterType(CharacterType characterType) {
  UnsettleFace();  // both forms move the face
  ForgetCrown();   // and switch the thorn
  // Swaps what differs between the forms: picture, face, collider, thorn and teeth. One of the two
  // colliders is on at a time and thisCollider points to it, which OnDeath relies on.
  if (characterType == CharacterType::Ghost) {
    if (playerBodyAnimator) playerBodyAnimator->SetEnabled(false);
    currentCharacterType = CharacterType::Ghost;
    if (playerBodyRenderer) playerBodyRenderer->sprite = ghostPlayerSprite;
    if (eyeRenderer) {
      Transform& eye = eyeRenderer->transform();
      // The face is centred and its turn undone here because CheckEyePosition does not run for a
      // ghost.
      eye.SetLocalPosition(glm::vec3(0.0f, startEyeYPosition, eye.localPosition().z));
      eyeRenderer->transform().SetLocalRotation(kIdentity);
    }
    Move(glm::vec3(1.0f, 1.0f, 1.0f));
    if (circleCollider) circleCollider->SetEnabled(false);
    if (ghostCollider) ghostCollider->SetEnabled(true);
    thisCollider = ghostCollider;
    isGhostEndAnim = false;
    ghostTimer = ghostTime;
    if (thornRenderer) thornRenderer->SetEnabled(false);
    if (teethsTransform) teethsTransform->SetActive(false);
    CheckInfoCanvas();
  } else if (characterType == CharacterType::Circle) {
    currentCharacterType = CharacterType::Circle;
    if (playerBodyRenderer) playerBodyRenderer->sprite = circlePlayerSprite;
    if (eyeRenderer) {
      Transform& eye = eyeRenderer->transform();
      eye.SetLocalPosition(glm::vec3(kFaceX, eye.localPosition().y, eye.localPosition().z));
    }
    if (circleCollider) circleCollider->SetEnabled(true);
    if (ghostCollider) ghostCollider->SetEnabled(false);
    thisCollider = circleCollider;
    isGhostEndAnim = false;
    isSlowMove = false;
    slowMoveTimer = 0.0f;
    if (playerBodyAnimator) playerBodyAnimator->SetEnabled(true);
    if (thornRenderer) thornRenderer->SetEnabled(true);
    if (teethsTransform) teethsTransform->SetActive(true);
    CheckInfo();
  }
}

void PlayerController::CheckGhostTimer() {
  const float dt = Time::deltaTime();
  // With the default times the blinking starts after about 7.5 of the 10 seconds, and
  // isGhostEndAnim keeps it from being started twice. The frame that brings the timer to zero does
  // not end the form; the next one does, and ChangeCharacterType then clears the flag.
  if (ghostTimer > 0.0f) {
    ghostTimer -= dt;
    if (ghostTimer < minGhostTime && !isGhostEndAnim) {
      isGhostEndAnim = true;
      StartRoutine(GhostEndAnimation());
    }
  } else {
    ghostTimer = 0.0f;
    PlayUserEffect(*this, sound::Sfx::GhostOff);
    ChangeCharacterType(CharacterType::Circle);
  }
  if (absorbTimer > 0.0f) {
    absorbTimer -= dt;
  } else {
    absorbTimer = 0.0f;
  }
  if (slowMoveTimer > 0.0f) {
    slowMoveTimer -= dt;
  } else {
    slowMoveTimer = 0.0f;
    isSlowMove = false;
  }
}

// One blink takes 0.24 seconds and starts the next while the flag holds. The flag is read after
// the colour is put back, so the last blink ends in currentColor.
Routine PlayerController::GhostEndAnimation() {
  co_await WaitSeconds{kBlinkStep};
  SetBodyColor(shieldColor);
  co_await WaitSeconds{kBlinkStep};
  SetBodyColor(currentColor);
  if (isGhostEndAnim) StartRoutine(GhostEndAnimation());
}

// An AI's shield of 0.2 seconds is shorter than one blink of 0.24, and it does not blink. For the
// user, six blinks end by about 1.44 seconds; the seventh outlasts the shield's 1.5 and still
// finishes in the blob's own colour.
Routine PlayerController::ShieldAnimation() {
  if (playerType == PlayerType::AI) co_return;
  co_await WaitSeconds{kBlinkStep};
  SetBodyColor(shieldColor);
  co_await WaitSeconds{kBlinkStep};
  SetBodyColor(currentColor);
  if (isHaveShield) StartRoutine(ShieldAnimation());
}

void PlayerController::ShieldOff() {
  // A dead blob's pending call is no news to anybody.
  if (isHaveShield && gameObject().activeInHierarchy()) PlayUserEffect(*this, sound::Sfx::ShieldOff);
  isHaveShield = false;
}

VirtualJoystick* PlayerController::UserJoystick() {
  // The joystick sits under the HUD's screen and stays the same all run.
  if (!joystick_ && InGameUIManager::instance) {
    joystick_ = InGameUIManager::instance->gameObject().GetComponentInChildren<VirtualJoystick>(true);
  }
  return joystick_;
}

glm::vec3 PlayerController::RandomDirection() {
  const float x = Random::Range(-1.0f, 1.0f);
  const float y = Random::Range(-1.0f, 1.0f);
  return glm::vec3(x, 0.0f, y);
}

// Takes v for its direction alone, so a half-tilted stick pushes as hard as a full one. An angle
// of 90 degrees gives an impulse of (0, strength).
void PlayerController::Push(const glm::vec3& v, float strength) {
  const float radians = glm::radians(GetAngle2DFloat(v));
  if (rb) rb->AddImpulse(glm::vec2(std::cos(radians), std::sin(radians)) * strength);
}

void PlayerController::Boost() {
  if (!isCanBoost || currentCharacterType == CharacterType::Ghost) return;
  isCanBoost = false;
  boostTimer = kBoostCooldown;

  glm::vec3 v(0.0f);
  if (playerType == PlayerType::AI) {
    if (aiController) {
      // Fleeing and patrolling blobs boost against their steering direction.
      v = aiController->moveVector;
      if (aiController->currentState != aiController->attackState) v *= -1.0f;
    }
  } else if (const VirtualJoystick* stick = UserJoystick()) {
    v = stick->InputDirection;
  }
  if (v == glm::vec3(0.0f)) v = RandomDirection();
  // An impulse of its own, not scaled by the time step like Move.
  Push(v, static_cast<float>(boostSpeed));
  // Costs a twentieth of the mass, cut to a whole number: 50 at mass 1000 and nothing at mass 19.
  // It comes after Push because EatFood recomputes boostSpeed, so the push has the strength of the
  // mass before the cost.
  EatFood(-TruncToInt(static_cast<float>(currentMass) * 0.05f));
  CheckPlayerSize();

  if (thisTrailRenderer) {
    thisTrailRenderer->Clear();
    thisTrailRenderer->startWidth = characterTransform->transform.localScale().x * 8.0f;
    thisTrailRenderer->SetEnabled(true);
    Invoke("DisableTrail", thisTrailRenderer->time * 3.0f, [this] { DisableTrail(); });
  }
  RunStats::Add("boosts");
  PlaySeenEffect(*this, sound::Sfx::Boost);
  if (playerType == PlayerType::Player) RunStats::Add("userBoosts");
}

void PlayerController::DisableTrail() {
  if (thisTrailRenderer) thisTrailRenderer->SetEnabled(false);
}

void PlayerController::ThrowBomb() {
  if (!isCanThrowBomb || currentCharacterType == CharacterType::Ghost) return;
  if (myBomb) {
    // The owner must be set before activation, as the blast starts then and a ghost it touches
    // asks for the owner to tell friend from foe.
    myBomb->player = this;
    // Left behind where the blob is; the blast starts as it becomes active.
    GameObject& bomb = myBomb->gameObject();
    bomb.SetParent(GameManager::instance->bombsParent, true);
    bomb.SetActive(true);
  }
  isCanThrowBomb = false;
  bombTimer = kBombCooldown;
  bombCount = SaturatingSub(bombCount, 1);
  RunStats::Add("bombsThrown");
  PlaySeenEffect(*this, sound::Sfx::Bomb);
  if (playerType == PlayerType::Player) RunStats::Add("userBombsThrown");
}

Routine PlayerController::EnterPortal() {
  // The body starts shrinking at once and the push follows 0.2 seconds later. The stick is read
  // after that wait, so the direction held then counts, and a stick not held gives a random one. A
  // boostSpeed of 100 makes an impulse of 200, at no cost in mass or cooldown.
  inPortal = true;
  StartRoutine(PortalAnimation(playerBodyRenderer));
  co_await WaitSeconds{kPortalDashDelay};
  const VirtualJoystick* stick = UserJoystick();
  glm::vec3 v = stick ? stick->InputDirection : glm::vec3(0.0f);
  if (v == glm::vec3(0.0f) || !stick || !stick->isClicked) v = RandomDirection();
  Push(v, static_cast<float>(boostSpeed) * 2.0f);
}

Routine PlayerController::PortalAnimation(SpriteRenderer* animGo) {
  // Shrinks to nothing in about a third of a second, then grows back in
  // about half a second.
  auto scaleTowards = [animGo](glm::vec2 to, float t) {
    // Without a renderer the timing still runs, so inPortal is cleared all the same.
    if (!animGo) return;
    glm::vec3 s = animGo->transform().localScale();
    const float f = std::clamp(t, 0.0f, 1.0f);
    s.x = Lerp(s.x, to.x, f);
    s.y = Lerp(s.y, to.y, f);
    animGo->transform().SetLocalScale(s);
  };
  const glm::vec2 from(1.0f, 1.0f);
  glm::vec2 to(0.0f, 0.0f);
  float t = 0.0f;
  do {
    // Each step starts from the scale already reached, so the change speeds up: with t rising by
    // 0.05 a frame, the scale goes 1, 0.95, 0.855, 0.727.
    scaleTowards(to, t);
    co_await NextFrame{};
    t += 3.0f * Time::deltaTime();
  } while (t < 1.0f);
  to = from;
  t = 0.0f;
  scaleTowards(to, t);
  co_await NextFrame{};
  while (true) {
    t += 2.0f * Time::deltaTime();
    if (t >= 1.0f) break;
    scaleTowards(to, t);
    co_await NextFrame{};
  }
  inPortal = false;
}

}  // namespace orb
