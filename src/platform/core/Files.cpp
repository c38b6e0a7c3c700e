/*
 * Replaces a file's whole contents in one step: links are followed first, the new bytes go to a
 * temporary file, and a rename puts that in place. Until the rename the old file is untouched, so
 * a failure before it only has to remove the temporary file. The first failure decides the
 * returned error.
 */
#include "platform/core/Files.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace orb {
namespace {

std::string Errno(std::string_view what) { return fmt::format("{}: {}", what, std::strerror(errno)); }

// The path a write to file lands on: file itself, or what its chain of
// symbolic links ends at.
std::filesystem::path ThroughLinks(std::filesystem::path file, std::string& error) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(file, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      error = ec.message();
      return {};
    }
    if (status.type() != std::filesystem::file_type::symlink) return file;
    const std::filesystem::path target = std::filesystem::read_symlink(file, ec);
    if (ec) {
      error = ec.message();
      return {};
    }
    // A relative target counts from the link's own folder: /a/b pointing to c gives /a/c.
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  error = "too many levels of symbolic links";
  return {};
}

}  // namespace

std::string WriteFileAtomically(const std::filesystem::path& file, std::string_view contents) {
  std::string error;
  const std::filesystem::path target = ThroughLinks(file, error);
  if (target.empty()) return error;
  struct stat existing {};
  const bool exists = stat(target.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) return Errno(target.string());
  if (exists && !S_ISREG(existing.st_mode)) return fmt::format("{} is not a regular file; it is left alone", target.string());

  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  // rename cannot cross file systems, so the temporary file shares the target's folder; mkstemp
  // fills in the X's in place.
  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) return Errno(fmt::format("cannot create a temporary file in {}", folder.string()));
  // A replaced file keeps its permissions; a new one gets the usual ones.
  mode_t mode = 0666;
  if (exists) {
    mode = existing.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is put back at once; with 022, 0666 becomes
    // 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  bool ok = fchmod(fd, mode) == 0;
  if (!ok) error = Errno("cannot set the permissions");
  // write may take fewer bytes than asked: after 4 of 10, the next call starts at byte 4.
  for (size_t done = 0; ok && done < contents.size();) {
    const ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      error = Errno(fmt::format("cannot write {}", temp));
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Synced before the rename, or a power cut could leave the new name on a file without its data.
  if (ok && fsync(fd) != 0) {
    ok = false;
    error = Errno(fmt::format("cannot sync {}", temp));
  }
  // Closes after a failure too, so fd is not leaked; the earlier error is then kept.
  if (close(fd) != 0 && ok) {
    ok = false;
    error = Errno(fmt::format("cannot write {}", temp));
  }
  if (ok && rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = Errno(fmt::format("cannot move the new file to {}", target.string()));
  }
  if (!ok) {
    unlink(temp.c_str());
    return error;
  }
  // The rename itself survives a power cut once the folder is synced.
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

}  // namespace orb
