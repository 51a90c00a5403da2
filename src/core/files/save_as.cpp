/*
 * Asks the host for a target through a callback, then turns the answer into a written file, a
 * quiet cancel or an error sentence.
 */
#include "files/save_as.h"

#include "files/file_io.h"

namespace tavrelin::files {

SaveAsResult saveWithDialog(const AskSaveLocation& ask, const SaveDialogRequest& request, std::string_view content,
                            const SaveAsTexts& texts) {
  // Starts as NoAnswer, so an empty callback ends in the same error as one that throws.
  SaveLocation answer;
  try {
    if (ask) answer = ask(request);
  } catch (...) {
    answer = SaveLocation{};
  }
  switch (answer.kind) {
    case SaveLocation::Kind::Cancelled:
      // Cancelling is a success without a path, so callers must check path before showing it.
      return {true, std::nullopt, {}};
    case SaveLocation::Kind::NotLocal:
      return {false, std::nullopt, texts.notLocal};
    case SaveLocation::Kind::NoAnswer:
      return {false, std::nullopt, kSaveWindowUnavailable};
    case SaveLocation::Kind::LocalFile:
      break;
  }
  if (answer.path.empty() || !writeWholeFile(answer.path, content, WriteMode::CreateOrReplace)) {
    return {false, std::nullopt, texts.writeError};
  }
  return {true, displayPath(answer.path), {}};
}

}  // namespace tavrelin::files
