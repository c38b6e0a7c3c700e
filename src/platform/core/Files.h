#pragma once
// Writing a whole file so that a reader sees the old content or the new,
// never a part.
#include <filesystem>
#include <string>
#include <string_view>

namespace orb {

// Writes contents to file atomically: into a fresh temporary file beside the
// target, synced, then renamed over it. A symbolic link is written through
// (its target is replaced, the link stays). Anything at the place that is not
// a regular file (a folder, a device, a pipe) is refused and left alone.
// Returns the empty string on success, else why it failed.
std::string WriteFileAtomically(const std::filesystem::path& file, std::string_view contents);

}  // namespace orb
