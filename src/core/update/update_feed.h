#pragma once
// The update feed: one JSON document naming the newest version, its release
// notes and date, and per platform the package address and its minisign
// signature:
//   { "version": "1.2.0", "notes": "…", "pub_date": "2026-12-01T10:00:00Z",
//     "platforms": { "linux-x86_64": { "url": "https://…", "signature": "…" } } }

#include <optional>
#include <string>
#include <string_view>

namespace tavrelin::update {

// This build's platform name in the feed ("linux-x86_64", "darwin-aarch64", …).
const char* platformName() noexcept;

struct Offer {
  std::string version;
  std::string currentVersion;
  std::optional<std::string> date;
  std::optional<std::string> body;
  std::string rawJson;    // the feed entry as received
  std::string url;        // the package for this platform
  std::string signature;  // its minisign signature
};

struct FeedReading {
  bool ok = false;               // false: the feed is malformed or has no package for this platform
  std::optional<Offer> offer;    // set when the feed names a newer version
};

// Reads the feed; only https package addresses are taken.
FeedReading readFeed(std::string_view feedText, std::string_view currentVersion,
                     std::string_view platform = platformName()) noexcept;

// Whether an address is https with a host.
bool isHttpsUrl(std::string_view url) noexcept;

}  // namespace tavrelin::update
