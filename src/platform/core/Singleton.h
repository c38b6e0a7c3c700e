#pragma once
// The game's rule for screen-level managers: the first instance constructed
// becomes `instance`; later ones leave it alone. Destroying the instance
// clears it, so a new scene can register its own.
//
//   class GameManager : public Component, public SingleInstance<GameManager> {
//    public:
//     GameManager() : SingleInstance(this) {}
//   };
//   GameManager::instance->playerCount;
//
// The derived object hands itself in: a base cannot turn its own `this` into
// the derived type while the derived part is not yet (or no longer) built.

namespace orb {

template <typename T>
class SingleInstance {
 public:
  static inline T* instance = nullptr;

 protected:
  explicit SingleInstance(T* self) : self_(self) {
    if (!instance) instance = self;
  }
  ~SingleInstance() {
    if (instance == self_) instance = nullptr;
  }
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

 private:
  T* self_;
};

}  // namespace orb
