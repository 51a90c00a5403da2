/*
 * Wraps C stdio and std::filesystem so that errors come back as values: a bool, an empty optional
 * or an enum. Files are opened in binary mode, so bytes pass through unchanged, and each call
 * opens and closes its own file, with no state kept between calls.
 */
#include "files/file_io.h"

#include <cstdio>
#include <system_error>

#include "text/utf8.h"

namespace tavrelin::files {

bool writeWholeFile(const std::filesystem::path& path, std::string_view content, WriteMode mode) noexcept {
  // "x" makes the create exclusive (O_EXCL): an existing file or link is
  // never followed or overwritten.
  std::FILE* file = std::fopen(path.c_str(), mode == WriteMode::CreateNew ? "wbx" : "wb");
  if (!file) return false;
  const bool written = content.empty() || std::fwrite(content.data(), 1, content.size(), file) == content.size();
  // Closing flushes stdio's buffer, so a full disk may show up only here; success needs both
  // results.
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::size_t maxBytes) noexcept {
  try {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    std::string content;
    char buffer[8192];
    bool ok = true;
    for (;;) {
      const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
      if (got == 0) {
        // A count of zero means either end of file or a read error, and only ferror tells them
        // apart.
        ok = std::ferror(file) == 0;
        break;
      }
      // Checked before appending, so content never grows past the limit. With maxBytes 10000, a
      // 10000-byte file passes as 8192 + 1808, while one byte more is refused.
      if (content.size() + got > maxBytes) {
        ok = false;
        break;
      }
      content.append(buffer, got);
    }
    std::fclose(file);
    if (!ok) return std::nullopt;
    return content;
  } catch (...) {
    return std::nullopt;
  }
}

bool entryExists(const std::filesystem::path& path) noexcept {
  std::error_code error;
  // symlink_status looks at the link itself, which is why a dangling link still counts as an
  // entry.
  const auto status = std::filesystem::symlink_status(path, error);
  if (error) return false;
  return status.type() != std::filesystem::file_type::not_found && status.type() != std::filesystem::file_type::none;
}

RemoveResult removeFile(const std::filesystem::path& path) noexcept {
  std::error_code error;
  const bool removed = std::filesystem::remove(path, error);
  if (error) return RemoveResult::Failed;
  return removed ? RemoveResult::Removed : RemoveResult::WasMissing;
}

std::string displayPath(const std::filesystem::path& path) { return text::sanitise(path.native()); }

}  // namespace tavrelin::files
