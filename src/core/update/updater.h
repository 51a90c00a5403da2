#pragma once
// The application's updater: asks the feed whether a newer version exists,
// downloads the offered package with progress, checks its minisign
// signature against the build's public key and installs it. The page drives
// it through the commands `check_for_update`, `install_update`,
// `update_progress` and `restart_app`.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "update/https_get.h"
#include "update/update_feed.h"

namespace tavrelin {
class CommandDispatcher;
struct CoreServices;
}  // namespace tavrelin

namespace tavrelin::update {

struct UpdaterConfig {
  std::string feedUrl;
  std::string publicKey;  // Base64 text of the minisign public-key file
  std::string currentVersion;
  std::string platform = platformName();
  // The executable (Linux) or .app bundle (macOS) an update replaces.
  std::function<std::optional<std::filesystem::path>()> installedPath;
  // Where packages are downloaded before they are checked.
  std::function<std::optional<std::filesystem::path>()> downloadFolder;
  GetLimits feedLimits{15'000, 20, 30'000, 1'000'000};
  GetLimits packageLimits{15'000, 30, 0, 1'500'000'000};
};

struct ProgressEvent {
  enum class Kind { Started, Progress, Finished } kind;
  std::optional<std::uint64_t> length;  // contentLength or chunkLength
};

enum class InstallOutcome { Installed, NoOffer, Busy, DownloadFailed, BadSignature, InstallFailed };

class Updater {
 public:
  explicit Updater(UpdaterConfig config);

  // The feed's offer, nothing when it names no newer version; throws
  // nothing: an unreachable or malformed feed answers `ok = false`.
  FeedReading check();

  // Installs the offer of the last check when it is for `version`.
  InstallOutcome install(const std::string& version);

  // Events from index `from` on, and the index after the last one.
  std::pair<std::vector<ProgressEvent>, std::size_t> progressSince(std::size_t from) const;

 private:
  void record(ProgressEvent event);
  void removeLeftoverDownloads(const std::filesystem::path& folder) const;

  UpdaterConfig config_;
  mutable std::mutex lock_;
  std::optional<Offer> lastOffer_;
  bool installing_ = false;
  std::vector<ProgressEvent> events_;
  mutable std::size_t firstMergeable_ = 0;  // Progress events before this were already read
};

// Registers the updater's commands on `dispatcher`; `updater` must outlive
// every command it runs.
void registerUpdateCommands(CommandDispatcher& dispatcher, Updater& updater);

}  // namespace tavrelin::update
