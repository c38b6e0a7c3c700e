#include "match/NickNameList.h"

namespace orb {

const std::array<std::string, NickNameList::kCount>& NickNameList::nameList() {
  static const std::array<std::string, kCount> names = [] {
    std::array<std::string, kCount> list;
    list.fill("玩家");
    return list;
  }();
  return names;
}

}  // namespace orb
