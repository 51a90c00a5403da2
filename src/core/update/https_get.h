#pragma once
// HTTPS GET through libcurl for the updater: https only (redirects too),
// certificates always checked, a connect limit and a stall limit, and a cap
// on what is accepted. The trusted authorities are the system's, or the
// file named by the standard SSL_CERT_FILE variable.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tavrelin::update {

struct GetLimits {
  long connectMs = 15'000;
  long stallSeconds = 30;    // less than 1 byte/s for this long ends the transfer
  long totalMs = 0;          // 0: no overall limit (large packages on slow links)
  std::uint64_t maxBytes = 0;
};

// Progress of a download: the total when the server gave one, then each
// chunk as it arrives. Answering false cancels the transfer.
struct DownloadWatcher {
  std::function<void(std::optional<std::uint64_t> contentLength)> started;
  std::function<bool(std::uint64_t chunkLength)> chunk;
};

// The body of a 200 answer, or nothing.
std::optional<std::string> fetchText(const std::string& url, const GetLimits& limits) noexcept;

// Writes the body of a 200 answer into `target` (created new); false on any
// failure, and then `target` is removed.
bool downloadFile(const std::string& url, const std::filesystem::path& target, const GetLimits& limits,
                  const DownloadWatcher& watcher) noexcept;

}  // namespace tavrelin::update
