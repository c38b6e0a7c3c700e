/*
 * Keeps one shared nickname table in a function-local static. Load reads and checks the file
 * without touching that table; a list reaches nameList through Use.
 */
#include "match/NickNameList.h"

#include "platform/core/Data.h"

namespace orb {
namespace {

std::vector<std::string>& Table() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

const std::vector<std::string>& NickNameList::nameList() { return Table(); }

// Replaces the whole table, so references to its old entries must not be kept.
void NickNameList::Use(std::vector<std::string> names) { Table() = std::move(names); }

std::vector<std::string> NickNameList::Load() {
  const DataObject data = LoadData("nicknames.json");
  std::vector<std::string> names = data.Strings("NickNameList");
  if (names.empty()) data.Fail("NickNameList", "must hold at least one nickname");
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) data.Fail("NickNameList", "entry " + std::to_string(i) + " is empty");
  }
  data.Finish();
  return names;
}

}  // namespace orb
