#include "platform/render/Drawable.h"

#include <algorithm>

namespace orb {
namespace {
// Live drawables in creation order. A destroyed one only empties its slot
// (found through its own index); the holes are closed on the next look at
// the list, so tearing down a scene of thousands stays linear.
struct Registry {
  std::vector<Drawable*> all;
  size_t holes = 0;
};
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}
uint64_t nextCreation = 0;
}  // namespace

Drawable::Drawable(Kind kind) : kind_(kind), creation_(nextCreation++) {
  Registry& r = TheRegistry();
  slot_ = r.all.size();
  r.all.push_back(this);
}

Drawable::~Drawable() {
  Registry& r = TheRegistry();
  if (slot_ < r.all.size() && r.all[slot_] == this) {
    r.all[slot_] = nullptr;
    ++r.holes;
  }
}

const std::vector<Drawable*>& Drawable::All() {
  Registry& r = TheRegistry();
  if (r.holes > 0) {
    size_t kept = 0;
    for (Drawable* d : r.all) {
      if (!d) continue;
      d->slot_ = kept;
      r.all[kept++] = d;
    }
    r.all.resize(kept);
    r.holes = 0;
  }
  return r.all;
}

}  // namespace orb
