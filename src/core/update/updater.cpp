/*
 * Takes an update from the feed to the installed package and offers this as three commands.
 * check() stores the offer it finds; install() accepts only that offer's version, then downloads,
 * verifies and installs in that order. Progress goes into an event list that progressSince() reads
 * by index. lock_ guards the offer, the installing flag and the event list, and is not held during
 * network or disk work, so progress can be read while an install runs.
 */
#include "update/updater.h"

#include <random>

#include "commands/command_args.h"
#include "commands/dispatcher.h"
#include "update/minisign.h"
#include "update/package_install.h"

namespace tavrelin::update {

namespace {

namespace fs = std::filesystem;

// install() names its downloads with this prefix and removeLeftoverDownloads() finds them by it.
constexpr const char* kDownloadPrefix = "update-download-";

Json offerJson(const Offer& offer) {
  Json json = {{"version", offer.version}, {"currentVersion", offer.currentVersion}, {"rawJson", offer.rawJson}};
  // Both keys are present even without a value, as null. The package address and signature are
  // left out of the answer.
  json["date"] = offer.date ? Json(*offer.date) : Json(nullptr);
  json["body"] = offer.body ? Json(*offer.body) : Json(nullptr);
  return json;
}

Json eventJson(const ProgressEvent& event) {
  switch (event.kind) {
    case ProgressEvent::Kind::Started: {
      Json data = Json::object();
      if (event.length) data["contentLength"] = *event.length;
      return {{"event", "Started"}, {"data", data}};
    }
    case ProgressEvent::Kind::Progress:
      return {{"event", "Progress"}, {"data", {{"chunkLength", event.length.value_or(0)}}}};
    case ProgressEvent::Kind::Finished:
      return {{"event", "Finished"}};
  }
  return nullptr;
}

}  // namespace

Updater::Updater(UpdaterConfig config) : config_(std::move(config)) {}

FeedReading Updater::check() {
  if (!isHttpsUrl(config_.feedUrl)) return {};
  auto text = fetchText(config_.feedUrl, config_.feedLimits);
  if (!text) return {};
  auto reading = readFeed(*text, config_.currentVersion, config_.platform);
  if (reading.ok) {
    std::lock_guard guard(lock_);
    // A good reading without an offer clears the earlier one, while a failed reading keeps it.
    // During an install the offer stays as it is.
    if (!installing_) lastOffer_ = reading.offer;
  }
  return reading;
}

void Updater::record(ProgressEvent event) {
  std::lock_guard guard(lock_);
  // Adjacent progress events are summed to keep the list short: unread chunks of 1000 and 500
  // become one event of 1500. Events below firstMergeable_ have been handed out, so bytes added to
  // them would be lost to a reader that goes on from the next index.
  if (event.kind == ProgressEvent::Kind::Progress && events_.size() > firstMergeable_ &&
      events_.back().kind == ProgressEvent::Kind::Progress) {
    events_.back().length = events_.back().length.value_or(0) + event.length.value_or(0);
    return;
  }
  events_.push_back(event);
}

std::pair<std::vector<ProgressEvent>, std::size_t> Updater::progressSince(std::size_t from) const {
  std::lock_guard guard(lock_);
  std::vector<ProgressEvent> out;
  // An index past the end gives no events. Indexes start again at 0 with each install, which
  // clears the list.
  for (std::size_t i = from; i < events_.size(); ++i) out.push_back(events_[i]);
  // What has been read is never merged into again.
  firstMergeable_ = events_.size();
  return {std::move(out), events_.size()};
}

void Updater::removeLeftoverDownloads(const fs::path& folder) const {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().filename().string().rfind(kDownloadPrefix, 0) == 0) fs::remove(entry.path(), error);
  }
}

InstallOutcome Updater::install(const std::string& version) {
  Offer offer;
  {
    std::lock_guard guard(lock_);
    // The flag is tested and set under one lock, so two calls cannot both start.
    if (installing_) return InstallOutcome::Busy;
    if (!lastOffer_ || lastOffer_->version != version) return InstallOutcome::NoOffer;
    offer = *lastOffer_;
    installing_ = true;
    events_.clear();
    firstMergeable_ = 0;
  }
  // Clears the flag on each way out, exceptions included. Its destructor takes lock_, so the
  // guard's block has to end before any return that runs it.
  struct Done {
    Updater& self;
    ~Done() {
      std::lock_guard guard(self.lock_);
      self.installing_ = false;
    }
  } done{*this};

  const auto key = parsePublicKey(config_.publicKey);
  const auto folder = config_.downloadFolder ? config_.downloadFolder() : std::nullopt;
  const auto installed = config_.installedPath ? config_.installedPath() : std::nullopt;
  // Settled before the download, since without a usable key nothing could be verified.
  if (!key) return InstallOutcome::BadSignature;
  if (!folder || !installed) return InstallOutcome::InstallFailed;
  std::error_code error;
  fs::create_directories(*folder, error);
  // A download cut short by an earlier run (killed, power lost) is rubbish.
  removeLeftoverDownloads(*folder);

  std::random_device random;
  const auto package = *folder / (kDownloadPrefix + std::to_string(random()) + std::to_string(random()));
  DownloadWatcher watcher;
  watcher.started = [this](std::optional<std::uint64_t> length) {
    record({ProgressEvent::Kind::Started, length});
  };
  watcher.chunk = [this](std::uint64_t length) {
    record({ProgressEvent::Kind::Progress, length});
    return true;
  };
  if (!downloadFile(offer.url, package, config_.packageLimits, watcher)) return InstallOutcome::DownloadFailed;
  // Declared after `done`, so it is destroyed first: the package is removed before another install
  // can begin. A failed download does not need it, since downloadFile() removes its own file.
  struct RemovePackage {
    fs::path path;
    ~RemovePackage() {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
  } removePackage{package};
  // Tells that the download is complete, not the install; the steps below can still fail.
  record({ProgressEvent::Kind::Finished, std::nullopt});
  if (verifyFileSignature(*key, package, offer.signature) != SignatureCheck::Valid) return InstallOutcome::BadSignature;
  if (!installPackage(package, *installed)) return InstallOutcome::InstallFailed;
  return InstallOutcome::Installed;
}

// The handlers keep a reference, so `updater` must outlive them.
void registerUpdateCommands(CommandDispatcher& dispatcher, Updater& updater) {
  dispatcher.addAsync("check_for_update", [&updater](const Json&) {
    const auto reading = updater.check();
    if (!reading.ok) return CommandOutcome::failure("Tavrelin could not check for updates.");
    // Success without a value means that there is no newer version.
    return reading.offer ? CommandOutcome::success(offerJson(*reading.offer)) : CommandOutcome::success();
  });

  dispatcher.addAsync("install_update", [&updater](const Json& args) {
    const auto version = commands::stringArg(args, "version");
    if (!version) return CommandOutcome::failure("There is no update to install.");
    switch (updater.install(*version)) {
      case InstallOutcome::Installed:
        return CommandOutcome::success();
      case InstallOutcome::NoOffer:
        return CommandOutcome::failure("There is no update to install.");
      case InstallOutcome::Busy:
        return CommandOutcome::failure("Tavrelin is already installing an update.");
      case InstallOutcome::DownloadFailed:
        return CommandOutcome::failure("Tavrelin could not download the update.");
      case InstallOutcome::BadSignature:
        return CommandOutcome::failure("The update is not signed by Tavrelin and was not installed.");
      case InstallOutcome::InstallFailed:
        break;
    }
    return CommandOutcome::failure("Tavrelin could not install the update.");
  });

  dispatcher.addSync("update_progress", [&updater](const Json& args) {
    std::size_t from = 0;
    if (args.is_object()) {
      // A missing, negative or non-integer value reads from the start.
      const auto it = args.find("from");
      if (it != args.end() && it->is_number_unsigned()) from = it->get<std::size_t>();
    }
    auto [events, next] = updater.progressSince(from);
    Json list = Json::array();
    for (const auto& event : events) list.push_back(eventJson(event));
    return CommandOutcome::success(Json{{"events", list}, {"next", next}});
  });
}

}  // namespace tavrelin::update
