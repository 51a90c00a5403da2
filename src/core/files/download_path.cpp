/*
 * Finds an unused file name in a folder by trying numbered variants in turn, then writes the
 * content under it. The search and the write are separate steps, so the write uses CreateNew: a
 * file that appears under the name in between makes the save fail instead of being overwritten.
 */
#include "files/download_path.h"

#include "files/file_io.h"

namespace tavrelin::files {

std::string downloadFileName(std::string_view stem, std::string_view extension, int n) {
  std::string name(stem);
  // Copy 0 has no number: stem "report" and extension "csv" give "report.csv" for 0 and "report
  // (2).csv" for 2.
  if (n > 0) name += " (" + std::to_string(n) + ")";
  name += '.';
  name += extension;
  return name;
}

std::optional<std::filesystem::path> availableDownloadPath(
    const std::filesystem::path& folder, std::string_view stem, std::string_view extension,
    const std::function<bool(const std::filesystem::path&)>& isTaken) {
  for (int n = 0; n <= kMaxNumberedCopies; ++n) {
    auto candidate = folder / downloadFileName(stem, extension, n);
    if (!isTaken(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> availableDownloadPath(const std::filesystem::path& folder, std::string_view stem,
                                                           std::string_view extension) {
  return availableDownloadPath(folder, stem, extension, entryExists);
}

DownloadSaveResult saveToDownloads(const std::optional<std::filesystem::path>& folder, std::string_view stem,
                                   std::string_view extension, std::string_view content,
                                   const std::string& writeErrorText) {
  if (!folder || folder->empty()) return {false, kNoDownloadsFolder};
  const auto target = availableDownloadPath(*folder, stem, extension);
  if (!target) return {false, kNoFreeDownloadName};
  // A failure here ends the save with the caller's sentence; the next number is not tried.
  if (!writeWholeFile(*target, content, WriteMode::CreateNew)) return {false, writeErrorText};
  return {true, displayPath(*target)};
}

}  // namespace tavrelin::files
