#pragma once
// Ordering of version labels such as "1.4.0", "v2.0.1" and "1.5.0-beta.2":
// numeric release parts first (missing parts count as zero), then a release
// ranks above its pre-releases, whose dot-separated identifiers compare as
// numbers when numeric and as text otherwise. Build metadata after "+" is
// ignored.

#include <optional>
#include <string_view>

namespace tavrelin::update {

// Negative, zero or positive as `a` is older than, equal to or newer than
// `b`; nothing when either label is not a version.
std::optional<int> compareVersions(std::string_view a, std::string_view b) noexcept;

}  // namespace tavrelin::update
