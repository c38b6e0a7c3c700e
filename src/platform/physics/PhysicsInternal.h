#pragma once
// The physics layer's own machinery, shared by its .cpp files and by nobody
// else: the unit scale between the game and Box2D, what the per-step check
// compares against, and the contact events collected during a step.
//
// Sections: units · node state · watches · contact events · world state.
#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/physics/Physics.h"

namespace orb::physics_internal {

// ---------------------------------------------------------------- units

// Box2D moves a body at most b2_maxTranslation (2 m) per step and keeps its
// tolerances (slop, AABB margin, sleep speed) in metres, tuned for objects of
// 0.1 to 10 m. The game's world units are scaled into that range: a fresh blob
// (radius about 2.5 units) is 0.3 m, a capped one 6 m, a food item 0.1 m, the
// shipped arena 62 m across. A body then reaches 16 units per step (960 units
// a second at 60 steps) before Box2D clamps it. A power of two keeps the
// conversion exact in float, so positions round-trip bit for bit.
inline constexpr float kUnitsPerMetre = 8.0f;
inline constexpr float kMetresPerUnit = 1.0f / kUnitsPerMetre;

inline float ToMetres(float units) { return units * kMetresPerUnit; }
inline float ToUnits(float metres) { return metres * kUnitsPerMetre; }
inline b2Vec2 ToMetres(glm::vec2 v) { return {v.x * kMetresPerUnit, v.y * kMetresPerUnit}; }
inline glm::vec2 ToUnits(b2Vec2 v) { return {v.x * kUnitsPerMetre, v.y * kUnitsPerMetre}; }

// The fastest a body can travel, in world units per second, at a step length.
inline float MaxSpeed(float step) { return b2_maxTranslation * kUnitsPerMetre / step; }

// ---------------------------------------------------------------- node state

// One node's local transform as the last sync saw it.
struct NodeState {
  const GameObject* node = nullptr;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};

// For a collider that joined a body from a child node: the nodes from the
// collider's object up to (excluding) the body's object, and the body
// object's scale. Colliders with a static body of their own are followed by
// their watch alone.
struct AttachedChain {
  std::vector<NodeState> nodes;
  glm::vec3 bodyObjectScale{1.0f};
};

// The world matrix of the parent that the bodies written back after a step
// share (the blobs all hang under one node), and its inverse: computed once
// for the run of bodies under it instead of twice per body. The same
// functions on the same inputs, so the positions come out to the bit.
struct ParentFrame {
  const GameObject* parent = nullptr;  // null: nothing cached
  glm::mat4 world{1.0f};
  glm::mat4 inverse{1.0f};
  bool invertible = false;
};

// ---------------------------------------------------------------- watches

// The per-step check of a collider, kept beside the registry so the scan
// over thousands of static items reads one packed record and the object's
// transform, not the collider: what its last sync saw.
struct Watch {
  const GameObject* object = nullptr;  // null: not in the world, nothing to check
  const GameObject* parent = nullptr;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  int layer = 0;
  bool isStatic = false;  // a collider on a body's object is checked in full
};

// ---------------------------------------------------------------- contact events

struct BeginEvent {
  Collider* a;
  Collider* b;
  bool sensor;
  Collision onA;  // as seen by a; b's view is derived
  uint64_t found = 0;  // when the pair was found (see TriggerContacts)
};

struct StayEvent {
  uint64_t idA, idB;
  size_t seq;  // position in the contact list, to order multi-fixture pairs
  Collider* a;
  Collider* b;
  Collision onA;
};

// ---------------------------------------------------------------- trigger contacts

// A pair of a static trigger circle and a one-part fixture on a body, kept by
// the layer instead of as a Box2D contact. Its fixtures are in the order
// Box2D's contact would have them (the circle second unless both are circles).
struct TriggerContact {
  b2Fixture* fixtureA = nullptr;
  b2Fixture* fixtureB = nullptr;
  Collider* a = nullptr;
  Collider* b = nullptr;
  int32 proxyA = 0, proxyB = 0;  // broad-phase proxies, for the fattened boxes
  uint64_t found = 0;
  uint32_t prev = 0, next = 0;     // the list, most recently found first
  uint32_t slotA = 0, slotB = 0;   // places in a's and b's triggerContacts_
  bool touching = false;
};

inline constexpr uint32_t kNoContact = 0xFFFFFFFFu;

// Box2D keeps its contacts in a list, the most recently made first, and its
// collide pass hands out begins in that order; the game's outcomes depend on
// it (which of two blobs eats an item, the order hidden items come back in).
// So every pair Box2D makes a contact of or hands to the layer gets a number
// in the order they were found: the layer's contacts are walked in the same
// order, and their begins merged with Box2D's by that number.
struct TriggerContacts {
  std::vector<TriggerContact> pool;
  std::vector<uint32_t> freeSlots;
  uint32_t head = kNoContact;
  uint64_t found = 0;  // pairs found so far
  // Box2D's own contacts: when each was found. A pair passed to Box2D is
  // noted as pending and tied to the contact at the head of Box2D's list at
  // the next call that can see it (Box2D makes the contact right after).
  std::unordered_map<const b2Contact*, uint64_t> foundOf;
  struct Pending {
    const b2Fixture* a = nullptr;
    const b2Fixture* b = nullptr;
    uint64_t found = 0;
  } pending;
  bool collidePass = false;  // inside Box2D's collide pass, run by the layer
  bool refilter = false;     // a collider's filter changed: recheck every pair
  std::vector<BeginEvent> begins;
  std::vector<BeginEvent> merged;
};

// ---------------------------------------------------------------- world state

class Listener;

// Static colliders live on one static body per square cell of this many
// world units (about 20 food items in the shipped arena): a body per item
// made every step walk thousands of bodies, one body for all would make
// removing an item walk thousands of fixtures.
inline constexpr float kStaticCellUnits = 64.0f;

// The colliders of one layer for overlap queries, apart from Box2D's tree,
// which holds every layer: a query for a few blobs among thousands of food
// items would otherwise visit every item in its box. A uniform grid over
// the members' fixture boxes (in metres), rebuilt on the first query after
// any member changed; members on bodies change with every step.
//
// One fixture child as filed: its box as of the build (every change of a
// member's boxes marks the layer for a rebuild), so a query tests boxes
// without reading the fixtures, and reads a fixture only for the exact test.
struct QueryEntry {
  b2AABB box;
  Collider* collider;
  const b2Fixture* fixture;
  int32 child;
  // The cells it spans; a query that covers several takes it from the first
  // one it covers only.
  uint16_t x0, x1, y0, y1;
};

struct QueryLayer {
  std::vector<Collider*> members;
  int moving = 0;  // members on a body
  bool dirty = true;
  b2Vec2 lower{0.0f, 0.0f}, upper{0.0f, 0.0f};  // the members' bounds
  float cell = 1.0f;
  int nx = 0, ny = 0;
  std::vector<QueryEntry> entries;
  std::vector<uint32_t> start;  // nx * ny + 1 offsets into items
  std::vector<uint32_t> items;  // entries by cell, an entry once per cell it spans
};

// At most this many grid cells along a side, and no cell under this size
// (metres); a layer of few entries gets about one cell per entry.
inline constexpr int kQueryGridSide = 64;
inline constexpr float kQueryMinCell = 0.5f;

// b2TestOverlap of two circles (centres in world space), without the general
// distance search: the same arithmetic on the same values, so the same answer.
// Touching when the centres are at most ra + rb apart or the gap is under
// Box2D's tolerance of ten float epsilons (the sum is rounded first, as there).
inline bool CirclesTouch(b2Vec2 ca, float ra, b2Vec2 cb, float rb) {
  const float dx = ca.x - cb.x, dy = ca.y - cb.y;
  return std::sqrt(dx * dx + dy * dy) - (ra + rb) < 10.0f * b2_epsilon;
}

struct WorldState {
  std::vector<Watch> watches;  // one per registry slot
  // Objects of static colliders whose transform changed since the last step
  // (an object may appear twice), and the live colliders on bodies, by
  // registry slot; the colliders a step syncs, in registry order.
  std::vector<GameObject*> changedObjects;
  std::vector<Collider*> attached;
  std::vector<GameObject*> changedScratch;
  std::vector<Collider*> syncScratch;
  std::array<QueryLayer, kLayerCount> queryLayers;
  std::vector<uint32_t> queryFill;
  std::unordered_map<uint64_t, b2Body*> staticCells;  // by cell key
  std::vector<BeginEvent> begins;
  std::vector<StayEvent> stays;
  TriggerContacts triggers;
  std::vector<Collider*> queryScratch;
};

}  // namespace orb::physics_internal
