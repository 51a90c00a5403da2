/*
 * Puts a new package in the place of the installed application through a temporary sibling and one
 * rename. installPackage() sends a macOS .app bundle to installBundle() and other paths to
 * replaceExecutable(). Each prepares the new version fully in the folder of the installed one,
 * since a rename is a single step only within one file system. Until that rename the installed
 * version is not touched, and on failure the temporary item is removed.
 */
#include "update/package_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#if defined(__APPLE__)
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace tavrelin::update {

namespace {

namespace fs = std::filesystem;

fs::path siblingName(const fs::path& installed, const char* tag) {
  std::random_device random;
  return installed.parent_path() /
         ("." + installed.filename().string() + "." + tag + "-" + std::to_string(random()) + std::to_string(random()));
}

// On failure `to` may be left half written; replaceExecutable() removes it.
bool copyFlushed(const fs::path& from, const fs::path& to, mode_t mode) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (out < 0) {
    ::close(in);
    return false;
  }
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  while (ok) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    ssize_t done = 0;
    while (ok && done < got) {
      // write() may take only part of the data, so the rest is sent from `done` on: of 65536 bytes
      // read, 40000 written leave 25536 for the next call.
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) ok = false;
      else done += put;
    }
  }
  // The umask may have cut the mode given to open(), for example 0755 to 0700 under 077, so it is
  // set again. The flush has to come before the rename, or a power loss could leave the installed
  // name on incomplete data.
  ok = ok && ::fchmod(out, mode) == 0 && ::fsync(out) == 0;
  ::close(in);
  if (::close(out) != 0) ok = false;
  return ok;
}

// Flushes the folder entry, so that the rename itself survives a power loss. A failure is ignored
// because the new version is already in place.
void syncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

#if defined(__APPLE__)
bool runTool(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn() does not search PATH, so the first part of the command must be a full path.
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool installBundle(const fs::path& archive, const fs::path& bundle) {
  std::error_code error;
  const auto staging = siblingName(bundle, "update");
  if (!fs::create_directory(staging, error)) return false;
  auto cleanup = [&] { fs::remove_all(staging, error); };
  if (!runTool({"/usr/bin/tar", "-xzf", archive.string(), "-C", staging.string()})) {
    cleanup();
    return false;
  }
  // Exactly one .app bundle at the top of the archive.
  fs::path unpacked;
  for (const auto& entry : fs::directory_iterator(staging, error)) {
    if (entry.path().extension() != ".app" || !entry.is_directory()) continue;
    if (!unpacked.empty()) {
      cleanup();
      return false;
    }
    unpacked = entry.path();
  }
  if (unpacked.empty() || !fs::is_directory(unpacked / "Contents" / "MacOS", error)) {
    cleanup();
    return false;
  }
  // One step: the new bundle takes the old one's place and the old one ends
  // up where the new one was, so it can be removed afterwards.
  if (::renamex_np(unpacked.c_str(), bundle.c_str(), RENAME_SWAP) != 0) {
    cleanup();
    return false;
  }
  cleanup();
  return true;
}
#endif

}  // namespace

bool replaceExecutable(const fs::path& package, const fs::path& installed) noexcept {
  try {
    struct stat current {};
    if (::stat(installed.c_str(), &current) != 0 || !S_ISREG(current.st_mode)) return false;
    // Keeps the installed permission bits and makes sure the owner can run the file: 0644 becomes
    // 0744.
    const mode_t mode = (current.st_mode & 07777) | S_IXUSR;
    const auto staging = siblingName(installed, "update");
    if (!copyFlushed(package, staging, mode) || ::rename(staging.c_str(), installed.c_str()) != 0) {
      std::error_code ignored;
      fs::remove(staging, ignored);
      return false;
    }
    syncFolder(installed.parent_path());
    return true;
  } catch (...) {
    return false;
  }
}

bool installPackage(const fs::path& package, const fs::path& installed) noexcept {
#if defined(__APPLE__)
  try {
    if (installed.extension() == ".app") return installBundle(package, installed);
  } catch (...) {
    return false;
  }
#endif
  return replaceExecutable(package, installed);
}

}  // namespace tavrelin::update
