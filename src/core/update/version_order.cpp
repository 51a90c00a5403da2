/*
 * Splits two version labels into numeric release parts and pre-release identifiers, then compares
 * them piece by piece until one differs. Parsing is strict: a single bad piece rejects the whole
 * label, and the comparison then gives no answer. Parsed identifiers are views into the caller's
 * text, so a parsed version must not outlive its label.
 */
#include "update/version_order.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tavrelin::update {

namespace {

constexpr std::size_t kMaxReleaseParts = 4;

struct Version {
  std::vector<std::uint64_t> release;
  std::vector<std::string_view> preRelease;
};

// Keeps empty pieces, so "1..2" gives "1", "" and "2", and empty text gives one empty piece. The
// checks in number() and isIdentifier() then reject the label.
std::vector<std::string_view> splitDots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

// Nine digits at most keep the value below 1,000,000,000, so the sum cannot overflow.
std::optional<std::uint64_t> number(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

bool isIdentifier(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::optional<Version> parse(std::string_view label) {
  if (!label.empty() && (label.front() == 'v' || label.front() == 'V')) label.remove_prefix(1);
  // Cut before the dash is looked for, because metadata may hold one: "1.2.0+a-b" would otherwise
  // gain the pre-release "b".
  if (const auto plus = label.find('+'); plus != std::string_view::npos) label = label.substr(0, plus);
  std::string_view pre;
  if (const auto dash = label.find('-'); dash != std::string_view::npos) {
    pre = label.substr(dash + 1);
    label = label.substr(0, dash);
    // Without this, "1.0.0-" would pass for the release "1.0.0", since an empty text below means
    // no pre-release.
    if (pre.empty()) return std::nullopt;
  }
  Version version;
  const auto parts = splitDots(label);
  if (parts.size() > kMaxReleaseParts) return std::nullopt;
  for (auto part : parts) {
    const auto n = number(part);
    if (!n) return std::nullopt;
    version.release.push_back(*n);
  }
  if (!pre.empty()) {
    version.preRelease = splitDots(pre);
    for (auto id : version.preRelease) {
      if (!isIdentifier(id)) return std::nullopt;
    }
  }
  return version;
}

int compareIdentifiers(std::string_view a, std::string_view b) {
  const auto na = number(a);
  const auto nb = number(b);
  if (na && nb) return *na < *nb ? -1 : (*na > *nb ? 1 : 0);
  if (na) return -1;  // numeric identifiers rank below text ones
  if (nb) return 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::optional<int> compareVersions(std::string_view a, std::string_view b) noexcept {
  try {
    const auto va = parse(a);
    const auto vb = parse(b);
    if (!va || !vb) return std::nullopt;
    const auto parts = std::max(va->release.size(), vb->release.size());
    for (std::size_t i = 0; i < parts; ++i) {
      const auto x = i < va->release.size() ? va->release[i] : 0;
      const auto y = i < vb->release.size() ? vb->release[i] : 0;
      if (x != y) return x < y ? -1 : 1;
    }
    const bool aPre = !va->preRelease.empty();
    const bool bPre = !vb->preRelease.empty();
    if (aPre != bPre) return aPre ? -1 : 1;
    const auto ids = std::min(va->preRelease.size(), vb->preRelease.size());
    for (std::size_t i = 0; i < ids; ++i) {
      // For "beta.2" and "beta.10" the first identifiers tie, then 2 < 10 as numbers gives -1; as
      // text "10" would come first.
      if (int c = compareIdentifiers(va->preRelease[i], vb->preRelease[i])) return c;
    }
    // With all shared identifiers equal the shorter list is older: "beta" comes before "beta.1".
    if (va->preRelease.size() != vb->preRelease.size()) return va->preRelease.size() < vb->preRelease.size() ? -1 : 1;
    return 0;
  } catch (...) {
    // Running out of memory while parsing must not leave a noexcept function, which would end the
    // program.
    return std::nullopt;
  }
}

}  // namespace tavrelin::update
