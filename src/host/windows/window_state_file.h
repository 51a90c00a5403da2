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

// The file sits in the application data folder on every platform, beside the
// run marker and crash reports, so a backup or a data reset finds it.
std::filesystem::path windowStateFileIn(const std::filesystem::path& applicationDataFolder);

// Earlier versions kept the file in the configuration folder (on macOS the
// Preferences folder). When the data folder has none yet, the old file is
// moved there once; answers whether the data folder now holds one.
bool adoptEarlierWindowStateFile(const std::filesystem::path& earlierFile, const std::filesystem::path& file);

WindowStates loadWindowStates(const std::filesystem::path& file);
bool saveWindowStates(const std::filesystem::path& file, const WindowStates& states);

}  // namespace tavrelin::windows
