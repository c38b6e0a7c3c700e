// The plain driver of a fuzz target, for make test: runs the target over
// every file of its seed corpus, then over inputs made from those seeds by a
// fixed sequence of mutations, so every finding kept in the corpus and the
// neighbourhood of each seed are replayed on every run, with the sanitizers
// of the build. No libFuzzer needed.
//
//   fuzzreplay_NAME CORPUS_FOLDER [GENERATED_INPUTS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "FuzzTarget.h"

namespace {

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tokens parsers trip on more often than on random bytes.
const std::vector<std::string> kTokens = {
    "1e400", "-1e400", "nan", "inf", "-0", "1e-400", "18446744073709551616", "-9223372036854775809", "[", "]",
    "{", "}", "\"", "\\", "\\u0000", "\\ud800", ":", ",", "\n", " ", "\xff", "\xc3", "\x00", "..", "/", "%s", "{0}",
    "--", "=", "true", "null", "====",
};

std::string Mutate(std::string s, const std::vector<std::string>& seeds, std::mt19937_64& rng) {
  const auto pick = [&rng](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
  const int steps = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < steps; ++i) {
    const size_t at = pick(s.size() + 1);
    switch (rng() % 7) {
      case 0:
        if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1u << (rng() % 8));
        break;
      case 1:
        s.insert(at, 1, static_cast<char>(rng() & 0xff));
        break;
      case 2:
        if (!s.empty()) s.erase(pick(s.size()), 1 + pick(16));
        break;
      case 3:
        s.insert(at, kTokens[pick(kTokens.size())]);
        break;
      case 4: {  // repeat a piece: deep nesting, long strings
        if (s.empty()) break;
        const size_t from = pick(s.size());
        const std::string piece = s.substr(from, 1 + pick(8));
        std::string run;
        for (size_t n = 1 + pick(2000); n > 0 && run.size() < 100000; --n) run += piece;
        s.insert(at, run);
        break;
      }
      case 5: {  // splice in part of another seed
        const std::string& other = seeds[pick(seeds.size())];
        if (!other.empty()) s.insert(at, other.substr(pick(other.size())));
        break;
      }
      default:
        if (!s.empty()) s.resize(pick(s.size()));
        break;
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER [GENERATED_INPUTS]\n", argv[0]);
    return 64;
  }
  const std::filesystem::path folder = argv[1];
  const long generated = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 2000;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  if (ec || files.empty()) {
    std::fprintf(stderr, "%s: no corpus files in %s\n", argv[0], folder.c_str());
    return 1;
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> seeds;
  for (const auto& file : files) {
    seeds.push_back(ReadFile(file));
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seeds.back().data()), seeds.back().size());
  }
  std::mt19937_64 rng(20261224);
  for (long i = 0; i < generated; ++i) {
    const std::string input = Mutate(seeds[static_cast<size_t>(rng() % seeds.size())], seeds, rng);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  std::printf("%s: %zu corpus files and %ld generated inputs, no fault\n", argv[0], files.size(), generated);
  return 0;
}
