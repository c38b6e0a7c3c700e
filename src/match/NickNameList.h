#pragma once
// The nicknames AI blobs draw from.
#include <array>
#include <string>

namespace orb {

class NickNameList {
 public:
  static constexpr int kCount = 971;
  static const std::array<std::string, kCount>& nameList();
};

}  // namespace orb
