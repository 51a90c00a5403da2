#pragma once
// Window labels: which windows may use the shell's own operations, and which
// labels a page may give a new window.

#include <string_view>

namespace tavrelin::windows {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kOutputLabelPrefix = "tavrelin-output-";

// `main`, `tavrelin-display`, `stage-display` and `tavrelin-output-*`.
bool mayUseShellOperations(std::string_view label) noexcept;

// 1 to 128 characters from a–z, A–Z, 0–9, '-', '_', ':' and '/'.
bool isValidLabel(std::string_view label) noexcept;

}  // namespace tavrelin::windows
