#include "scenes/PlayerTemplate.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "match/Bomb.h"
#include "match/PlayerController.h"
#include "platform/core/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/render/Animator.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "scenes/TemplateParts.h"

namespace orb {

PlayerController& BuildPlayer(GameObject& parent, const MatchData& match, const SceneArt& art) {
  Engine& engine = parent.engine();
  Engine::BuildScope scope(engine);
  const PlayerTemplateData& t = match.playerPrefab;
  const int layer = match.layers.player;

  GameObject& root = engine.CreateObject("Player", &parent);
  root.tag = "Player";
  root.SetLayer(layer);
  auto& rb = root.AddComponent<Rigidbody2D>();
  rb.SetMass(t.bodyMass);
  rb.SetLinearDamping(t.linearDamping);

  GameObject& body = Node(root, "Body");
  body.tag = "Player";
  body.SetLayer(layer);
  body.transform.SetLocalScale(glm::vec3(t.defaultPlayerSize, 1.0f));
  // The colliders scale with the body node but do not turn with it: a turn
  // would make the physics rebuild them every step.
  GameObject& hull = Node(root, "Hull");
  hull.tag = "Player";
  hull.SetLayer(layer);
  hull.transform.SetLocalScale(body.transform.localScale());
  auto& circle = hull.AddComponent<CircleCollider2D>(t.circleRadius);
  auto& ghost = hull.AddComponent<PolygonCollider2D>(t.ghostPoints);
  ghost.SetEnabled(false);
  const float diameter = 2.0f * t.circleRadius;
  // The animation plays on its own node so that it never disturbs the body
  // node's scale, which the game eases towards the mass.
  GameObject& bodyLook = Node(body, "Look");
  auto& bodySprite = Sprite(bodyLook, art.body, diameter, draw_order::kBody);
  auto& animator = bodyLook.AddComponent<Animator>();
  animator.clips = {{"squash", AnimationClip::Squash, 0.04f, 1.2f}};

  GameObject& face = Node(body, "Face", glm::vec3(PlayerController::kFaceX, PlayerController::kFaceHeight, 0.0f));
  auto& eye = Sprite(face, art.skins.front().sprite, t.faceSize, draw_order::kFace);
  GameObject& thornNode = Node(body, "Thorn", glm::vec3(0.0f, PlayerController::kThornHeight, 0.0f));
  auto& thorn = Sprite(thornNode, art.thorn, diameter, draw_order::kBehindBody);
  // The crown takes the thorn's place and so rides on the thorn's node, which
  // the game mirrors to stay on top when the blob faces left.
  GameObject& crownNode = Node(thornNode, "Crown", glm::vec3(0.0f, 0.78f * diameter - PlayerController::kThornHeight, 0.0f));
  auto& crown = Sprite(crownNode, art.crown, 0.62f * diameter, draw_order::kCrown);
  crown.SetEnabled(false);
  GameObject& teeth = Node(body, "Teeth");
  GameObject& teethAnim = Node(teeth, "TeethAnim");
  for (int i = 0; i < t.teethCount; ++i) {
    // Fanned around the heading (+x), each turned to its angle.
    const float spread = t.teethCount > 1 ? 72.0f / static_cast<float>(t.teethCount - 1) : 0.0f;
    const float angle = -36.0f + spread * static_cast<float>(i);
    const float radians = glm::radians(angle);
    GameObject& tooth = Node(teethAnim, "Tooth",
                             glm::vec3(std::cos(radians), std::sin(radians), 0.0f) * (0.5f * diameter));
    tooth.transform.SetLocalAngle(angle);
    Sprite(tooth, art.tooth, 0.17f * diameter, draw_order::kBehindBody);
  }

  GameObject& labelNode = Node(root, "NickName", glm::vec3(0.0f, PlayerController::kNickNameHeight, 0.0f));
  auto& label = labelNode.AddComponent<TextRenderer>();
  label.characterSize = t.nickNameCharacterSize;
  label.fontFamily = art.fonts.front().family;
  label.sortingOrder = draw_order::kLabel;
  label.bold = true;
  label.outline = 0.08f;  // legible over its own trail and any blob of its colour

  GameObject& trailNode = Node(root, "Trail");
  auto& trail = trailNode.AddComponent<TrailRenderer>();
  trail.time = t.trailTime;
  trail.sortingOrder = draw_order::kBehindBody;
  trail.SetEnabled(false);

  GameObject& bombNode = Node(root, "Bomb");
  bombNode.tag = "Bomb";
  bombNode.SetLayer(match.layers.bomb);
  bombNode.transform.SetLocalScale(glm::vec3(0.0f, 0.0f, 1.0f));
  auto& bomb = bombNode.AddComponent<Bomb>();
  bomb.bombSpeed = t.bombSpeed;
  auto& bombCollider = bombNode.AddComponent<CircleCollider2D>(t.bombRadius);
  bombCollider.SetTrigger(true);
  Sprite(bombNode, art.bombBlast, 2.0f * t.bombRadius, draw_order::kItem);
  bombNode.SetActive(false);

  auto& p = root.AddComponent<PlayerController>();
  static_cast<PlayerSettings&>(p) = t;
  p.rb = &rb;
  p.circleCollider = &circle;
  p.ghostCollider = &ghost;
  p.thisCollider = &circle;
  p.bombCollider = &bombCollider;
  p.circlePlayerSprite = art.body;
  p.ghostPlayerSprite = art.ghost;
  p.thisTrailRenderer = &trail;
  p.myBomb = &bomb;
  p.playerBodyRenderer = &bodySprite;
  p.eyeRenderer = &eye;
  p.crownRenderer = &crown;
  p.thornRenderer = &thorn;
  p.playerBodyAnimator = &animator;
  p.characterTransform = &body;
  p.teethsTransform = &teeth;
  p.teethAnimTransform = &teethAnim;
  p.nickNameTextMesh = &label;
  return p;
}

}  // namespace orb
