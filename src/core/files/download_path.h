#pragma once
// Saving into the user's Downloads folder without ever overwriting a file:
// "<stem>.<ext>", then "<stem> (1).<ext>" … "<stem> (99).<ext>".

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrelin::files {

inline constexpr int kMaxNumberedCopies = 99;
inline constexpr const char* kNoFreeDownloadName = "Too many copies of this sample already exist in Downloads.";
inline constexpr const char* kNoDownloadsFolder = "Tavrelin could not locate the Downloads folder.";

// The candidate name for copy `n` (0 is the plain name).
std::string downloadFileName(std::string_view stem, std::string_view extension, int n);

// The first free name in the series, or nothing when all 100 are taken.
// `isTaken` is `entryExists` unless a test replaces it.
std::optional<std::filesystem::path> availableDownloadPath(
    const std::filesystem::path& folder, std::string_view stem, std::string_view extension,
    const std::function<bool(const std::filesystem::path&)>& isTaken);

std::optional<std::filesystem::path> availableDownloadPath(const std::filesystem::path& folder, std::string_view stem,
                                                           std::string_view extension);

struct DownloadSaveResult {
  bool ok = false;
  std::string pathOrError;  // the saved file's full path, or the error sentence
};

// Picks a free name and writes `content` as a new file there.
DownloadSaveResult saveToDownloads(const std::optional<std::filesystem::path>& folder, std::string_view stem,
                                   std::string_view extension, std::string_view content,
                                   const std::string& writeErrorText);

}  // namespace tavrelin::files
