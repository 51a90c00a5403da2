#pragma once
// The native check of a backup file before it is written to Downloads. The
// checks run in a fixed order and the first that fails gives its sentence;
// a backup that passes is written exactly as it came, never re-encoded.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavrelin::backup {

inline constexpr std::size_t kMaxBackupBytes = 8'000'000;

inline constexpr const char* kTooLarge = "The backup exceeds Tavrelin's 8 MB safety limit.";
inline constexpr const char* kNotJson = "The backup is not valid JSON.";
inline constexpr const char* kUnsupportedFormat = "The backup format is not supported.";
inline constexpr const char* kNoData = "The backup does not contain Tavrelin data.";
inline constexpr const char* kUnsupportedData = "The backup contains unsupported data.";

// Whether `key` may appear in a backup's `data`: one of the ten fixed keys,
// a per-account quiz key, or the same under the former `morvanta.` prefix.
bool isBackupKey(std::string_view key) noexcept;

// Nothing when the backup may be written, else the sentence that refuses it.
std::optional<std::string> checkBackup(std::string_view content) noexcept;

}  // namespace tavrelin::backup
