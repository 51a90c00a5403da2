/*
 * Both checks look at the label text alone and are case-sensitive.
 */
#include "windows/window_labels.h"

namespace tavrelin::windows {

bool mayUseShellOperations(std::string_view label) noexcept {
  return label == kMainLabel || label == "tavrelin-display" || label == "stage-display" ||
         label.starts_with(kOutputLabelPrefix);
}

bool isValidLabel(std::string_view label) noexcept {
  if (label.empty() || label.size() > 128) return false;
  // Explicit ASCII ranges keep the result independent of the locale and reject every byte of a
  // non-ASCII character.
  for (char c : label) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == ':' || c == '/';
    if (!ok) return false;
  }
  return true;
}

}  // namespace tavrelin::windows
