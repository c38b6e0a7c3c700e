#pragma once
// Checks, every frame, the rules a running match must never break, and
// records each broken one in the run's statistics (the headless report's
// "violations"). Also keeps the user's best mass.
#include <vector>

#include "platform/core/Object.h"

namespace orb {

class MatchInvariants : public Component {
 public:
  void LateUpdate() override;

 private:
  std::vector<const GameObject*> waiting_;  // sorted copy of inActiveFoods, reused
};

}  // namespace orb
