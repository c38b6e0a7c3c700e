#pragma once
// The compliance buttons (privacy policy, customer service, more games,
// package-data cleaning): which are shown follows the store platform, after
// every native command message.
#include <optional>

#include "platform/core/Object.h"

namespace orb {

class APKManager : public Component {
 public:
  // Scene data: each holds one button.
  GameObject* privacy = nullptr;
  GameObject* service = nullptr;
  GameObject* more = nullptr;
  GameObject* clean = nullptr;

  // The mask of the current platform (bit 3 privacy, 2 service, 1 more,
  // 0 clean); nothing for a platform the buttons do not follow.
  static std::optional<int> MaskFor(int platform, bool isRongYao);

  // Applies the mask of the current settings (unsupported: logged, unchanged).
  void SetPlatform();
  void Set(int b);

  void Privacy();
  void Service();
  void More();
  void CleanPackage();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  ~APKManager() override;

 private:
  int refreshId_ = 0;
};

}  // namespace orb
