/*
 * Turns the update feed's JSON into an Offer, or into the finding that there is nothing newer.
 * readFeed() compares versions first and reads the platform's entry only for a newer one, taking
 * its address only if isHttpsUrl() accepts it. Text that does not parse, or a required field that
 * is missing or unusable, gives a reading with `ok` false.
 */
#include "update/update_feed.h"

#include <nlohmann/json.hpp>

#include "update/version_order.h"

namespace tavrelin::update {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kMaxNotesChars = 20'000;
constexpr std::size_t kMaxFieldChars = 4'096;

// A missing key and a value that is not a string look the same to the caller.
std::optional<std::string> optionalString(const Json& object, const char* key, std::size_t maxChars) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  auto text = it->get<std::string>();
  if (text.size() > maxChars) text.resize(maxChars);
  return text;
}

}  // namespace

const char* platformName() noexcept {
#if defined(__APPLE__) && defined(__aarch64__)
  return "darwin-aarch64";
#elif defined(__APPLE__)
  return "darwin-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__linux__)
  return "linux-x86_64";
#else
  return "unsupported";
#endif
}

bool isHttpsUrl(std::string_view url) noexcept {
  constexpr std::string_view kScheme = "https://";
  // Being longer than the 8 scheme characters keeps the read of the first host character below in
  // range.
  if (url.size() <= kScheme.size() || url.size() > kMaxFieldChars) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  }
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  }
  const char first = url[kScheme.size()];
  return first != '/' && first != '?' && first != '#';
}

FeedReading readFeed(std::string_view feedText, std::string_view currentVersion, std::string_view platform) noexcept {
  try {
    const auto feed = Json::parse(feedText);
    if (!feed.is_object()) return {};
    const auto version = optionalString(feed, "version", 64);
    if (!version) return {};
    const auto order = compareVersions(*version, currentVersion);
    if (!order) return {};
    // Answered before the platform lookup, so a feed without this platform still counts as good
    // when it names nothing newer.
    if (*order <= 0) return {true, std::nullopt};
    const auto platforms = feed.find("platforms");
    if (platforms == feed.end() || !platforms->is_object()) return {};
    const auto entry = platforms->find(std::string(platform));
    if (entry == platforms->end() || !entry->is_object()) return {};
    auto url = optionalString(*entry, "url", kMaxFieldChars);
    auto signature = optionalString(*entry, "signature", kMaxFieldChars);
    if (!url || !isHttpsUrl(*url) || !signature || signature->empty()) return {};
    Offer offer;
    offer.version = *version;
    // "v1.2.0" becomes "1.2.0". Updater::install() compares its argument with this stripped form
    // exactly.
    offer.version.erase(0, offer.version.find_first_not_of("vV"));
    offer.currentVersion = std::string(currentVersion);
    offer.date = optionalString(feed, "pub_date", 64);
    offer.body = optionalString(feed, "notes", kMaxNotesChars);
    offer.rawJson = feed.dump();
    offer.url = std::move(*url);
    offer.signature = std::move(*signature);
    return {true, std::move(offer)};
  } catch (...) {
    return {};
  }
}

}  // namespace tavrelin::update
