#include "settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include <nlohmann/json.hpp>

#include "access_key.h"
#include "files/file_io.h"

namespace tavrelin::control {

namespace fs = std::filesystem;

namespace {

// Far more than the file ever holds; a larger file is not ours.
constexpr std::size_t kMaxFileBytes = 64 * 1024;

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The key from a file too damaged to parse (cut short, say), when its
// "key" entry is still whole: losing it would stop every controller.
std::string salvage_key(const std::string& text) {
  const std::string name = "\"key\"";
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    std::size_t i = at + name.size();
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    if (i >= text.size() || text[i] != ':') continue;
    ++i;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    if (i >= text.size() || text[i] != '"') continue;
    const std::size_t start = i + 1;
    const std::size_t end = text.find('"', start);
    if (end == std::string::npos) continue;
    const std::string candidate = text.substr(start, end - start);
    if (is_well_formed_key(candidate)) return candidate;
  }
  return {};
}

}  // namespace

ControlSettings load_settings(const fs::path& file) {
  ControlSettings settings;
  const auto text = files::readWholeFile(file, kMaxFileBytes);
  if (!text) return settings;
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    settings.key = salvage_key(*text);
    return settings;
  }
  if (const auto found = json.find("enabled"); found != json.end() && found->is_boolean()) settings.enabled = *found;
  if (const auto found = json.find("port"); found != json.end() && found->is_number_integer()) {
    const auto port = found->get<std::int64_t>();
    if (port >= kLowestPort && port <= kHighestPort) settings.port = static_cast<std::uint16_t>(port);
  }
  if (const auto found = json.find("allowNetwork"); found != json.end() && found->is_boolean())
    settings.allowNetwork = *found;
  if (const auto found = json.find("key"); found != json.end() && found->is_string() && is_well_formed_key(found->get_ref<const std::string&>()))
    settings.key = *found;
  // Enabled without a usable key cannot be honoured: a new key is made when
  // the operator enables it again.
  if (settings.key.empty()) settings.enabled = false;
  return settings;
}

bool save_settings(const fs::path& file, const ControlSettings& settings) {
  nlohmann::ordered_json json{{"enabled", settings.enabled},
                              {"port", settings.port},
                              {"allowNetwork", settings.allowNetwork},
                              {"key", settings.key}};
  const std::string text = json.dump(2) + "\n";
  std::error_code ec;
  const fs::path folder = file.parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
  if (ec) return false;

  std::random_device random;
  const fs::path temporary = file.string() + ".tmp-" + std::to_string(random());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The creation mode is masked by the umask; the file must stay private
  // whatever the umask says.
  bool ok = ::fchmod(fd, 0600) == 0 && write_all(fd, text) && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(temporary.c_str(), file.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  if (!folder.empty()) sync_folder(folder);
  return true;
}

}  // namespace tavrelin::control
