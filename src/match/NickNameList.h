#pragma once
// The nicknames AI blobs draw from: the table of data/nicknames.json
// ({"NickNameList": [...]}), read and checked with the scene data at start-up
// and installed for the whole run.
#include <string>
#include <vector>

namespace orb {

class NickNameList {
 public:
  // The size of the shipped table; the draw uses the table's own size.
  static constexpr int kCount = 971;

  // The installed table (empty until a scene installs one).
  static const std::vector<std::string>& nameList();
  static void Use(std::vector<std::string> names);

  // Reads nicknames.json from the data root: a non-empty list of non-empty
  // names, taken exactly as the file holds them (DataError otherwise).
  static std::vector<std::string> Load();
};

}  // namespace orb
