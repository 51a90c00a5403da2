#pragma once
// Putting a verified package in place of the running application so that a
// failure at any step leaves the installed version whole:
// - Linux: the package is the new executable; it is copied next to the
//   installed one under a temporary name, flushed, given the installed
//   file's permissions and renamed over it in one step.
// - macOS: the package is a gzip tar archive holding one .app bundle; it is
//   unpacked next to the installed bundle and the two are swapped in one
//   step, after which the old bundle is removed.

#include <filesystem>

namespace tavrelin::update {

// `installed` is the executable (Linux) or the .app bundle (macOS).
bool installPackage(const std::filesystem::path& package, const std::filesystem::path& installed) noexcept;

// The same steps for a single executable, on every platform.
bool replaceExecutable(const std::filesystem::path& package, const std::filesystem::path& installed) noexcept;

}  // namespace tavrelin::update
