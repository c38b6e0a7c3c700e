// The command line: arguments separated by newlines parse to options or stop
// with the bad-usage code, never with anything else.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "app/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"orbivore"};
  std::string current;
  for (char c : orb::fuzz::Text(data, size)) {
    if (c == '\n') {
      args.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) args.push_back(current);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  orb::Options options;
  // The line of a mistake is kept, not printed: it would flood the output.
  // (The help goes to standard output; make fuzz closes that.)
  std::string error;
  const auto code = orb::ParseOptions(static_cast<int>(args.size()), argv.data(), options, &error);
  if (code && *code == orb::kBadUsageExitCode && (error.empty() || error.find('\n') != std::string::npos)) std::abort();
  if (code && *code != 0 && *code != orb::kBadUsageExitCode) std::abort();
  if (!code) {
    // What parsed is within the documented limits.
    if (!(options.seconds > 0.0f && options.seconds <= orb::kMaxRunSeconds)) std::abort();
    if (!(options.frameSeconds >= orb::kMinFrameSeconds && options.frameSeconds <= orb::kMaxFrameSeconds)) std::abort();
  }
  return 0;
}
