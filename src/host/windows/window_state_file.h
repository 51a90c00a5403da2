#pragma once
// `.window-state.json`: the last size, position and state flags of each
// window, by label. A missing or damaged file is an empty store.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tavrelin::windows {

inline constexpr const char* kWindowStateFileName = ".window-state.json";

struct WindowState {
  int x = 0, y = 0;           // logical pixels, outer frame
  int width = 0, height = 0;  // logical pixels, content
  bool maximised = false;
  bool fullScreen = false;
  bool visible = true;
  bool decorated = true;
};

using WindowStates = std::map<std::string, WindowState>;

WindowStates parseWindowStates(const std::string& json);
std::string serialiseWindowStates(const WindowStates& states);

WindowStates loadWindowStates(const std::filesystem::path& file);
bool saveWindowStates(const std::filesystem::path& file, const WindowStates& states);

}  // namespace tavrelin::windows
