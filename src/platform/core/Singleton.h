#pragma once
// The game's rule for screen-level managers: the first instance constructed
// becomes `instance`; later ones leave it alone. Destroying the instance
// clears it, so a new scene can register its own.
//
//   class GameManager : public Component, public SingleInstance<GameManager> { ... };
//   GameManager::instance->playerCount;

namespace orb {

template <typename T>
class SingleInstance {
 public:
  static inline T* instance = nullptr;

 protected:
  SingleInstance() {
    if (!instance) instance = static_cast<T*>(this);
  }
  ~SingleInstance() {
    if (instance == static_cast<T*>(this)) instance = nullptr;
  }
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;
};

}  // namespace orb
