#pragma once
// Small whole-file operations that report failure instead of throwing.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrelin::files {

enum class WriteMode {
  CreateNew,       // fails when anything already exists under the name
  CreateOrReplace  // replaces an existing file's whole content
};

// Writes `content` as the file's whole content. Returns false on any error.
bool writeWholeFile(const std::filesystem::path& path, std::string_view content, WriteMode mode) noexcept;

// The whole content, or nothing when the file is missing, unreadable or
// larger than `maxBytes`.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::size_t maxBytes) noexcept;

// Whether anything (file, folder, even a dangling link) exists under the
// name. A failure to read the entry counts as "nothing there".
bool entryExists(const std::filesystem::path& path) noexcept;

enum class RemoveResult { Removed, WasMissing, Failed };
RemoveResult removeFile(const std::filesystem::path& path) noexcept;

// The path as UTF-8 text; bytes that are not UTF-8 become U+FFFD.
std::string displayPath(const std::filesystem::path& path);

}  // namespace tavrelin::files
