#include "platform/render/Drawable.h"

#include <algorithm>

namespace orb {
namespace {
std::vector<Drawable*>& Registry() {
  static std::vector<Drawable*> all;
  return all;
}
uint64_t nextCreation = 0;
}  // namespace

Drawable::Drawable(Kind kind) : kind_(kind), creation_(nextCreation++) { Registry().push_back(this); }

Drawable::~Drawable() { std::erase(Registry(), this); }

const std::vector<Drawable*>& Drawable::All() { return Registry(); }

}  // namespace orb
