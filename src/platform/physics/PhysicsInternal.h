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
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/core/Prefetch.h"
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

// Asks for the cache line holding p (see PrefetchLine).
inline void Prefetch(const void* p) { PrefetchLine(p); }

// Asks for every line of the bytes [from, to): a record's fields, which the
// object arena places at any 16-byte offset from a line's start.
inline void PrefetchSpan(const void* from, const void* to) {
  PrefetchBytes(from, static_cast<unsigned>(static_cast<const char*>(to) - static_cast<const char*>(from)));
}

// ---------------------------------------------------------------- node state

// One node's local transform as the last sync saw it.
struct NodeState {
  const GameObject* node = nullptr;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};

// The shape frame of a collider on a body, kept with its inputs: a growing
// blob re-syncs its hull nearly every step, and only the hull's scale
// changes between those syncs. The body's part (its angle undone, the body
// object's world rotation and scale) and the collider's own node's
// translation and turn are reused while their inputs hold to the bit, so the
// frame is the one the whole computation gives.
struct FrameMemo {
  bool upperSet = false;
  // Keyed on the body object's own rotation and scale under parent (none or
  // an identity root), or else on its world rotation and lossy scale.
  bool localKey = false;
  const GameObject* parent = nullptr;
  float angle = 0.0f;
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 lossyScale{1.0f};
  glm::mat4 upper{1.0f};
  const GameObject* node = nullptr;  // null: no node part kept
  glm::vec3 position{0.0f};
  glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
  glm::mat4 turned{1.0f};  // translate(position) * mat4_cast(turn)
};

// For a collider on a body: the nodes from the collider's object up to
// (excluding) the body's object, the body object's scale, and the frame
// memo. Colliders with a static body of their own are followed by their
// watch alone.
struct AttachedChain {
  std::vector<NodeState> nodes;
  glm::vec3 bodyObjectScale{1.0f};
  FrameMemo memo;
};

// Equal to the bit (a key of a memo: -0 and +0 differ, a NaN equals itself).
template <typename T>
bool SameBits(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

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

// Where a contact sits on each collider: its fixture's place in the
// collider's list and the shape's child (0 for the layer's own circles), so
// that two contacts between the same colliders have an order of their own.
inline uint32_t PartOf(uint32_t fixtureIndex, int32 child) {
  return (fixtureIndex << 16) | (static_cast<uint32_t>(child) & 0xFFFFu);
}

// The order every contact is handed out in, begins and stays alike: by the
// two colliders' creation ids, then by the parts. The colliders of a pair are
// put in a fixed order first (see PairOrder in PhysicsWorld.cpp).
struct ContactKey {
  uint64_t idA = 0, idB = 0;
  uint32_t partA = 0, partB = 0;
  uint32_t seq = 0;  // when recorded in the step, for a contact that begins twice (Box2D's TOI pass)
  bool operator<(const ContactKey& o) const {
    if (idA != o.idA) return idA < o.idA;
    if (idB != o.idB) return idB < o.idB;
    if (partA != o.partA) return partA < o.partA;
    if (partB != o.partB) return partB < o.partB;
    return seq < o.seq;
  }
};

struct BeginEvent {
  ContactKey key;
  Collider* a;
  Collider* b;
  bool sensor;
  Collision onA;  // as seen by a; b's view is derived
};

struct StayEvent {
  ContactKey key;
  Collider* a;
  Collider* b;
  Collision onA;
};

// ---------------------------------------------------------------- static trigger circles

// Static trigger circles (food, mega food, ghost bonuses, portals, a dropped
// bomb) are not in Box2D: the layer keeps them in a grid of its own, so
// showing or hiding one is a few vector operations, and the fixtures on
// dynamic bodies look for the circles they touch once per step.
//
// One circle in the pool. gen counts the slot's uses, so a pair remembered
// by a body's collider from an earlier use of the slot is told apart.
struct OwnCircle {
  Collider* collider = nullptr;  // null: a free slot
  uint64_t id = 0;               // the collider's creation id, for a begin's key
  b2Vec2 centre{0.0f, 0.0f};     // metres, world space
  float radius = 0.0f;           // metres
  LayerMask layerBit = 0;        // of its layer as of the last sync
  uint32_t gen = 0;
  int x0 = 0, x1 = -1, y0 = 0, y1 = -1;  // grid cells it is filed in
};

// A circle as filed in one grid cell: what a search needs without touching
// the pool. x0, y0: the circle's first cell, so a search that covers several
// of its cells takes it from one only.
struct CircleEntry {
  float x, y, r;
  LayerMask layerBit;
  uint32_t slot;
  uint32_t gen;
  uint16_t x0, y0;
};

// A uniform grid of square cells over the circles' boxes, widened as circles
// appear farther out (at most kCircleGridSide cells along a side; beyond that
// the outer cells take everything further out).
inline constexpr float kCircleCell = 2.0f;  // metres (16 world units)
inline constexpr int kCircleGridSide = 4096;
// Boxes are widened by this much (metres) before they are compared, so the
// exact test decides every pair whose boxes come near: more than its tolerance.
inline constexpr float kCircleMargin = 1e-3f;

// A circle filed, moved or taken out since the last step, with what the slot
// held just before that change (before: whether it held a circle then);
// the step fills in its present state.
struct ChangedCircle {
  uint32_t slot;
  bool before;
  float x, y, r;
  bool live = false;
  NearCircle now{};
};

// The box one state of a changed circle reaches (its radius widened by
// kCircleMargin), for the step's sorted list of them.
struct ChangeBox {
  float x0, y0, x1, y1;
  uint32_t change;  // index into CircleGrid::changed
};

struct CircleGrid {
  int ox = 0, oy = 0;  // index of the first cell along each axis
  int nx = 0, ny = 0;
  std::vector<std::vector<CircleEntry>> cells;  // nx * ny, row by row
  std::vector<OwnCircle> pool;
  std::vector<uint32_t> freeSlots;
  size_t live = 0;
  // Circles filed, moved or taken out since the last step, for the parts
  // whose candidates are kept; past kMaxChangedCircles the epoch moves on
  // instead and every part gathers its candidates anew.
  std::vector<ChangedCircle> changed;
  bool overflow = false;
  uint64_t epoch = 1;
};

inline constexpr size_t kMaxChangedCircles = 256;
// A part's box is widened by this much (metres, 4 world units) for its
// candidates: a blob crosses that in several steps.
inline constexpr float kCandidateMargin = 0.5f;

// The circles a body's collider touched at the last step it was checked in,
// sorted (see Touch in Physics.h).
inline bool operator<(const Touch& x, const Touch& y) {
  if (x.part != y.part) return x.part < y.part;
  if (x.circle != y.circle) return x.circle < y.circle;
  return x.gen < y.gen;
}
inline bool operator==(const Touch& x, const Touch& y) {
  return x.part == y.part && x.circle == y.circle && x.gen == y.gen;
}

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
  const b2Fixture* fixture;  // null: a circle of the layer's own, whose slot is child
  int32 child;
  uint32_t cell;         // the cell of its box's centre, or kOversized
  const b2AABB* source;  // where Box2D keeps the child's box (null for a circle)
};

// A box reaching more than a cell from its centre is kept apart and tested
// by every query, so the rest never widens a query by more than a cell.
inline constexpr uint32_t kOversized = 0xFFFFFFFFu;

// Each entry is filed once, in the cell of its box's centre (a loose grid),
// and a query widens its box by the farthest any filed box reaches from its
// centre: a build counts and places each entry once, however many cells its
// box spans, which matters because a layer on bodies is rebuilt on most steps.
struct QueryLayer {
  std::vector<Collider*> members;
  int moving = 0;  // members on a body
  bool dirty = true;
  bool entriesStale = true;  // the entries are to be listed anew from the members
  size_t emptyEntries = 0;   // entries left behind by members that left
  b2Vec2 lower{0.0f, 0.0f}, upper{0.0f, 0.0f};  // the members' bounds
  float cell = 1.0f;
  float perCell = 1.0f;        // 1 / cell, the same factor for the build and the queries
  b2Vec2 reach{0.0f, 0.0f};    // how far a query widens its box (at least the filed boxes' reach)
  int nx = 0, ny = 0;
  std::vector<QueryEntry> entries;
  std::vector<uint32_t> start;      // nx * ny + 1 offsets into items
  std::vector<uint32_t> items;      // entries by cell
  std::vector<uint32_t> oversized;  // entries tested by every query
};

// At most this many grid cells along a side, and no cell under this size
// (metres); a layer of few entries gets about one cell per entry.
inline constexpr int kQueryGridSide = 64;
inline constexpr float kQueryMinCell = 0.5f;

// The cell along one axis (n cells from lower) of a coordinate, the outer
// cells taking everything beyond: the same function for filing and for
// queries, rising with v, which is all the grid's answers rest on.
inline int QueryCellOf(const QueryLayer& q, float v, float lower, int n) {
  const float t = (v - lower) * q.perCell;
  if (!(t > 0.0f)) return 0;
  const int last = n - 1;
  return t < static_cast<float>(last) ? static_cast<int>(t) : last;
}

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
  // The first static collider of each object whose transform changed since
  // the last step (it may appear twice), and the live colliders on bodies,
  // by registry slot; the colliders a step syncs, in registry order.
  std::vector<Collider*> changedObjects;
  std::vector<Collider*> attached;
  std::vector<Collider*> changedScratch;
  std::vector<Collider*> syncScratch;
  std::array<QueryLayer, kLayerCount> queryLayers;
  std::vector<uint32_t> queryFill;
  std::vector<uint32_t> queryLive;  // a build's live entries, by place
  std::unordered_map<uint64_t, b2Body*> staticCells;  // by cell key
  // How many Rigidbody2D components with a live body each object holds: a
  // collider being built looks up its chain here and asks an object for its
  // Rigidbody2D only when it holds one, instead of a dynamic_cast of every
  // component of every ancestor.
  std::unordered_map<const GameObject*, uint32_t> liveBodies;
  std::vector<BeginEvent> begins;
  std::vector<StayEvent> stays;
  uint32_t beginSeq = 0;
  CircleGrid circles;
  std::vector<Touch> touchScratch;
  std::vector<ChangeBox> changeBoxes;
  std::vector<Collider*> queryScratch;
};

}  // namespace orb::physics_internal
