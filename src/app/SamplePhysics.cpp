/*
 * Builds a physics demo: a camera, a walled and tiled arena, food, eleven blobs, a ghost and a
 * title, all placed by formula so the layout is the same each run. MakeBlob assembles one blob,
 * and blob 0 becomes the lead, which also gets a trail, a crown and teeth. The director receives
 * plain pointers to these objects before the build scope closes. It then sets the blobs moving
 * once, follows the lead with the camera each frame and pushes it on a fixed step count.
 */
#include "app/SamplePhysics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/Input.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextRenderer.h"
#include "platform/render/TrailRenderer.h"

namespace orb {
namespace {

// The arena is 64 x 40 units, both multiples of kTile, so 8 x 5 floor tiles and whole border
// pieces fill it exactly. Other sizes would make the floor overshoot and leave gaps in the border.
constexpr glm::vec2 kArenaMin{-32.0f, -20.0f};
constexpr glm::vec2 kArenaMax{32.0f, 20.0f};
constexpr float kTile = 8.0f;

// Values for sortingLayer. Within Bodies, sortingOrder arranges the parts: trail -5, thorn -1,
// teeth 1, face 2, crown 3.
enum Layer { Background = -10, Items = 0, Bodies = 10, Labels = 20 };

struct Phrase {
  const char* language;
  const char* text;
};
// "Play" in the game's eleven languages.
constexpr std::array<Phrase, 11> kPhrases = {{{"en", "Play"},
                                             {"zh-cn", "开始游戏"},
                                             {"ja", "プレイ"},
                                             {"ko", "플레이"},
                                             {"ru", "Играть"},
                                             {"es", "Jugar"},
                                             {"pt", "Jogar"},
                                             {"fr", "Jouer"},
                                             {"de", "Spielen"},
                                             {"tr", "Oyna şimdi"},
                                             {"it", "Gioca"}}};

// Indexed modulo its size, so with eleven blobs, blob 8 takes the first colour again.
constexpr std::array<Color, 8> kColors = {{{1.0f, 0.353f, 0.373f, 1.0f},
                                           {1.0f, 0.624f, 0.11f, 1.0f},
                                           {0.18f, 0.8f, 0.443f, 1.0f},
                                           {0.22f, 0.741f, 0.973f, 1.0f},
                                           {0.424f, 0.361f, 0.906f, 1.0f},
                                           {0.941f, 0.361f, 0.839f, 1.0f},
                                           {0.078f, 0.784f, 0.706f, 1.0f},
                                           {0.851f, 0.533f, 0.29f, 1.0f}}};

constexpr std::array<const char*, 4> kFonts = {"DejaVu Sans", "Comic Neue", "Quicksand", "League Spartan"};

// Follows the lead blob, zooms with a "mass" that swells and shrinks, and
// gives the blobs a push now and then so the trail shows.
class SampleDirector : public Component {
 public:
  // The pointers are not owned and are used without null checks, so all must be set before the
  // first Update or FixedUpdate.
  GameObject* lead = nullptr;
  // Entry 0 must be the lead, because FixedUpdate pushes the front one. The order matches
  // startVelocities.
  std::vector<Rigidbody2D*> bodies;
  std::vector<glm::vec2> startVelocities;
  Camera* camera = nullptr;
  TrailRenderer* trail = nullptr;

  // Bodies exist once the build scope has closed; set them going then.
  void Start() override {
    for (size_t i = 0; i < bodies.size() && i < startVelocities.size(); ++i) bodies[i]->SetVelocity(startVelocities[i]);
  }

  void Update() override {
    if (Input::GetKeyDown(Key::Escape)) gameObject().engine().RequestQuit();
    const float t = Time::time();
    // The value swings between 50 and 550, which takes orthographicSize from 9.7 to 16.7 and back
    // in about seven seconds.
    const float mass = 300.0f + 250.0f * std::sin(t * 0.9f);
    camera->orthographicSize = 9.0f + 0.014f * mass;
    const glm::vec3 goal = lead->transform.Position();
    Transform& cam = camera->transform();
    const glm::vec3 at = cam.localPosition();
    // The camera covers a share of the remaining distance: at 60 frames a second about 0.067 of it
    // per frame. The clamp makes a frame longer than a quarter second land on the lead instead of
    // shooting past it.
    const float k = std::clamp(Time::deltaTime() * 4.0f, 0.0f, 1.0f);
    // Only x and y follow; z keeps the depth the camera was built with.
    cam.SetLocalPosition(glm::vec3(glm::mix(glm::vec2(at), glm::vec2(goal), k), at.z));
  }

  void FixedUpdate() override {
    ++steps_;
    // The counter is raised first, so the push comes on steps 1, 91, 181 and so on.
    if (steps_ % 90 != 1) return;
    // A boost: a strong push along the current heading.
    Rigidbody2D* rb = bodies.front();
    glm::vec2 v = rb->velocity();
    // A nearly still body has no usable heading, and normalizing a zero vector would divide by
    // zero, so a default direction stands in.
    if (glm::length(v) < 0.1f) v = {1.0f, 0.3f};
    // Scaling by mass makes the change in speed 9 units whatever the blob weighs.
    rb->AddImpulse(glm::normalize(v) * rb->mass() * 9.0f);
    trail->Clear();
  }

 private:
  long steps_ = 0;
};

// The root carries the body, collider and nickname. The visible parts hang from a Character child
// scaled to size, so their offsets are fractions of the diameter. The index picks colour, phrase,
// font and skin by wrapping round each list: blob 9 gets colour 1, phrase 9, font 1 and skin 9.
GameObject& MakeBlob(Engine& engine, int index, glm::vec2 at, float size) {
  const Color color = kColors[index % kColors.size()];
  const Phrase& phrase = kPhrases[index % kPhrases.size()];
  auto& blob = engine.CreateObject("Blob " + std::to_string(index));
  blob.transform.SetLocalPosition({at, 0.0f});
  auto& rb = blob.AddComponent<Rigidbody2D>();
  // Mass grows with area: a blob of size 3.2 weighs 10.24, one of 1.8 weighs 3.24.
  rb.SetMass(size * size);
  // Size is a diameter, and the collider takes a radius.
  auto& collider = blob.AddComponent<CircleCollider2D>(size * 0.5f);
  collider.SetRestitution(1.0f);
  collider.SetFriction(0.0f);

  auto& character = engine.CreateObject("Character", &blob);
  character.transform.SetLocalScale({size, size, 1.0f});
  // The animator has a child of its own, so what it does to that transform leaves Character's
  // scale, the thorn and the face alone.
  auto& anim = engine.CreateObject("Anim", &character);
  auto& body = anim.AddComponent<SpriteRenderer>("blob/body", color);
  body.sortingLayer = Bodies;
  auto& squash = anim.AddComponent<Animator>();
  // The last value runs from 0.9 for blob 0 to 1.9 for blob 10, which keeps the blobs from
  // squashing in step.
  squash.clips = {{"squash", AnimationClip::Squash, 0.05f, 0.9f + 0.1f * index}};

  auto& thorn = engine.CreateObject("Thorn", &character);
  thorn.transform.SetLocalPosition({0.0f, 0.4f, 0.0f});
  auto& thornSprite = thorn.AddComponent<SpriteRenderer>("blob/thorn", color);
  thornSprite.sortingLayer = Bodies;
  thornSprite.sortingOrder = -1;

  auto& face = engine.CreateObject("Face", &character);
  face.transform.SetLocalScale({0.8f, 0.8f, 1.0f});
  face.transform.SetLocalPosition({0.05f, 0.05f, 0.0f});
  auto& faceSprite = face.AddComponent<SpriteRenderer>("skins/Skin" + std::to_string(index % 16));
  faceSprite.sortingLayer = Bodies;
  faceSprite.sortingOrder = 2;

  // The label hangs from the root, not from Character, so the size does not stretch the text and
  // the height must include it: 3.2 * 1.05 + 0.9 = 4.26 for the lead, 3.55 * 0.5 + 0.9 = 2.675 for
  // blob 1.
  auto& label = engine.CreateObject("NickName", &blob);
  // Above the body, and above the crown the lead blob wears.
  label.transform.SetLocalPosition({0.0f, size * (index == 0 ? 1.05f : 0.5f) + 0.9f, 0.0f});
  auto& text = label.AddComponent<TextRenderer>(phrase.text);
  text.language = phrase.language;
  text.fontFamily = kFonts[index % kFonts.size()];
  text.fontSize = 15.0f;
  text.characterSize = 0.07f;
  text.color = Color{color.r * 0.6f, color.g * 0.6f, color.b * 0.6f, 1.0f};
  text.bold = true;
  text.sortingLayer = Labels;
  return blob;
}

}  // namespace

void BuildSamplePhysics(Engine& engine) {
  // Stays open until the function returns, so the director's fields, set last, are filled before
  // its Start runs.
  Engine::BuildScope scope(engine);

  auto& cameraObject = engine.CreateObject("Main Camera");
  cameraObject.transform.SetLocalPosition({0.0f, 0.0f, -10.0f});
  auto& camera = cameraObject.AddComponent<Camera>();
  camera.backgroundColor = {0.933f, 0.945f, 0.969f, 1.0f};
  camera.orthographicSize = 12.0f;

  // Floor tiles and the border.
  for (float x = kArenaMin.x; x < kArenaMax.x; x += kTile) {
    for (float y = kArenaMin.y; y < kArenaMax.y; y += kTile) {
      auto& tile = engine.CreateObject("Tile");
      // Positions are tile centres, hence the half tile added to each corner.
      tile.transform.SetLocalPosition({x + kTile * 0.5f, y + kTile * 0.5f, 0.0f});
      tile.AddComponent<SpriteRenderer>("arena/background").size = {kTile, kTile};
      tile.GetComponent<SpriteRenderer>()->sortingLayer = Background;
    }
  }
  CreateArenaWalls(engine, kArenaMin, kArenaMax);
  const glm::vec2 extent = kArenaMax - kArenaMin;
  // Each centre lies 1 unit outside the arena, half the border's thickness of 2, so the inner edge
  // meets the arena's edge.
  struct Side {
    glm::vec2 centre;
    float length;
    float angle;
  };
  const std::array<Side, 4> sides = {{{{0.0f, kArenaMin.y - 1.0f}, extent.x, 180.0f},
                                      {{0.0f, kArenaMax.y + 1.0f}, extent.x, 0.0f},
                                      {{kArenaMin.x - 1.0f, 0.0f}, extent.y, 90.0f},
                                      {{kArenaMax.x + 1.0f, 0.0f}, extent.y, 270.0f}}};
  for (const Side& side : sides) {
    const int pieces = static_cast<int>(side.length / kTile);
    for (int i = 0; i < pieces; ++i) {
      auto& piece = engine.CreateObject("Border");
      piece.transform.SetLocalAngle(side.angle);
      // Centres the row on the side: the five pieces of a 40-unit side sit at -16, -8, 0, 8 and
      // 16.
      const float along = -side.length * 0.5f + kTile * (i + 0.5f);
      // Exact float comparison works here because the angles come straight from the table above.
      const glm::vec2 dir = side.angle == 0.0f || side.angle == 180.0f ? glm::vec2(1, 0) : glm::vec2(0, 1);
      piece.transform.SetLocalPosition({side.centre + dir * along, 0.0f});
      auto& s = piece.AddComponent<SpriteRenderer>("arena/border");
      s.size = {kTile, 2.0f};
      s.sortingLayer = Background;
      s.sortingOrder = 1;
    }
  }

  // Food: small tinted shapes that wobble.
  constexpr std::array<const char*, 6> kFood = {"arena/food_round",   "arena/food_star", "arena/food_hex",
                                                "arena/food_diamond", "arena/food_square", "arena/food_triangle"};
  for (int i = 0; i < 60; ++i) {
    auto& food = engine.CreateObject("Food");
    // The remainder scatters food without random draws and keeps it at least 2 units inside the
    // edges. For i = 10, 73.1 mod 60 is 13.1, so x is -16.9.
    const float fx = kArenaMin.x + 2.0f + std::fmod(i * 7.31f, extent.x - 4.0f);
    const float fy = kArenaMin.y + 2.0f + std::fmod(i * 4.77f + (i % 3) * 5.0f, extent.y - 4.0f);
    food.transform.SetLocalPosition({fx, fy, 0.0f});
    food.transform.SetLocalScale({0.9f, 0.9f, 1.0f});
    // A colour step of 3 over eight entries reaches all of them, and a shape and colour pair
    // repeats only after 24 items.
    auto& s = food.AddComponent<SpriteRenderer>(kFood[i % kFood.size()], kColors[(i * 3) % kColors.size()]);
    s.sortingLayer = Items;
    auto& wobble = food.AddComponent<Animator>();
    wobble.clips = {{"wobble", AnimationClip::Wobble, 12.0f, 1.2f + 0.05f * (i % 7)}};
  }
  auto& mega = engine.CreateObject("MegaFood");
  mega.transform.SetLocalPosition({-6.0f, -4.0f, 0.0f});
  mega.transform.SetLocalScale({2.5f, 2.5f, 1.0f});
  mega.AddComponent<SpriteRenderer>("arena/mega_food", kColors[4]).sortingLayer = Items;
  mega.AddComponent<Animator>().clips = {{"bob", AnimationClip::Squash, 0.08f, 0.7f}};

  // Eleven blobs, one per language, bouncing off each other and the walls.
  std::vector<Rigidbody2D*> bodies;
  std::vector<glm::vec2> velocities;
  GameObject* lead = nullptr;
  for (int i = 0; i < static_cast<int>(kPhrases.size()); ++i) {
    // Sizes other than the lead's run from 1.8 (blob 7) to 3.9 (blob 4).
    const float size = i == 0 ? 3.2f : 1.8f + 0.35f * static_cast<float>((i * 5) % 7);
    // A grid six wide: blob 10 lands in column 4, row 1, at (14, 4). The 9-unit columns are wider
    // than the largest blob, so neighbours start apart. Blob 0 leaves its slot for the origin.
    const glm::vec2 at{-22.0f + 9.0f * static_cast<float>(i % 6), -8.0f + 12.0f * static_cast<float>(i / 6)};
    // Each heading turns about 137.5 degrees from the one before, so the blobs set off in
    // well-spread directions.
    const float a = static_cast<float>(i) * 2.39996f;
    const glm::vec2 v = glm::vec2(std::cos(a), std::sin(a)) * (3.0f + static_cast<float>(i % 4));
    GameObject& blob = MakeBlob(engine, i, i == 0 ? glm::vec2(0.0f, 0.0f) : at, size);
    bodies.push_back(blob.GetComponent<Rigidbody2D>());
    velocities.push_back(i == 0 ? glm::vec2(5.0f, 2.0f) : v);
    if (i == 0) lead = &blob;
  }

  // The lead blob: a boost trail, a crown and chomping teeth.
  auto& trail = lead->AddComponent<TrailRenderer>();
  trail.time = 0.8f;
  // The 3.2 repeats the lead's size from the loop above; change both together.
  trail.startWidth = 3.2f * 0.8f;
  trail.endWidth = 0.2f;
  trail.startColor = kColors[0].WithAlpha(0.7f);
  trail.endColor = kColors[0].WithAlpha(0.0f);
  trail.sortingLayer = Bodies;
  trail.sortingOrder = -5;
  // The name must match the child made in MakeBlob. Crown and teeth go under it to share its
  // scale: 0.85 puts the crown 2.72 units above the centre.
  GameObject* character = lead->Find("Character");
  auto& crown = engine.CreateObject("Crown", character);
  crown.transform.SetLocalPosition({0.0f, 0.85f, 0.0f});
  crown.transform.SetLocalScale({0.6f, 0.6f, 1.0f});
  auto& crownSprite = crown.AddComponent<SpriteRenderer>("blob/crown");
  crownSprite.sortingLayer = Bodies;
  crownSprite.sortingOrder = 3;
  auto& teeth = engine.CreateObject("Teeth", character);
  teeth.transform.SetLocalPosition({0.42f, -0.12f, 0.0f});
  teeth.transform.SetLocalScale({0.22f, 0.22f, 1.0f});
  auto& tooth = teeth.AddComponent<SpriteRenderer>("blob/tooth", kColors[0]);
  tooth.sortingLayer = Bodies;
  tooth.sortingOrder = 1;
  teeth.AddComponent<Animator>().clips = {{"chomp", AnimationClip::Chomp, 0.5f, 0.8f}};

  // A ghost drifting through, half transparent.
  auto& ghost = engine.CreateObject("Ghost");
  ghost.transform.SetLocalPosition({8.0f, 6.0f, 0.0f});
  ghost.transform.SetLocalScale({3.0f, 3.0f, 1.0f});
  ghost.AddComponent<SpriteRenderer>("blob/ghost", kColors[3].WithAlpha(0.55f)).sortingLayer = Bodies;
  ghost.AddComponent<Animator>().clips = {{"bob", AnimationClip::Bob, 0.15f, 1.6f}};

  auto& title = engine.CreateObject("Title");
  title.transform.SetLocalPosition({0.0f, 9.0f, 0.0f});
  auto& titleText = title.AddComponent<TextRenderer>("Orbivore · physics sample");
  titleText.fontSize = 20.0f;
  titleText.characterSize = 0.1f;
  titleText.color = {0.35f, 0.38f, 0.47f, 1.0f};
  titleText.sortingLayer = Labels;

  auto& director = engine.CreateObject("Director").AddComponent<SampleDirector>();
  director.lead = lead;
  // The vectors are copied, so the locals may go when this function returns.
  director.bodies = bodies;
  director.startVelocities = velocities;
  director.camera = &camera;
  director.trail = &trail;
}

}  // namespace orb
