#pragma once
// Saving through the system Save As window. The window itself belongs to the
// host; the core only states what to ask and acts on the answer.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrelin::files {

inline constexpr const char* kSaveWindowUnavailable = "Tavrelin could not open the Save As window.";

struct SaveDialogRequest {
  std::string filterLabel;       // "CSV report"
  std::string extension;         // "csv" (the filter's one extension)
  std::string proposedFileName;  // "Tavrelin-quiz-report.csv"
};

struct SaveLocation {
  enum class Kind {
    Cancelled,  // the user closed the window without choosing
    LocalFile,  // `path` is a file on this device
    NotLocal,   // the window answered with something that is not a local file
    NoAnswer    // the window went away without answering
  };
  Kind kind = Kind::NoAnswer;
  std::filesystem::path path;
};

// Blocks the calling (background) thread until the user has answered.
using AskSaveLocation = std::function<SaveLocation(const SaveDialogRequest&)>;

struct SaveAsTexts {
  std::string writeError;
  std::string notLocal;
};

struct SaveAsResult {
  bool ok = false;
  std::optional<std::string> path;  // when ok: the full path, or nothing when cancelled
  std::string error;                // when !ok
};

SaveAsResult saveWithDialog(const AskSaveLocation& ask, const SaveDialogRequest& request, std::string_view content,
                            const SaveAsTexts& texts);

}  // namespace tavrelin::files
