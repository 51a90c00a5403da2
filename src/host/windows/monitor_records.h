#pragma once
// Monitor records as the page sees them, built from the screens the shell
// reports (positions and sizes in physical pixels).

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavrelin::windows {

struct ScreenInfo {
  std::string systemName;  // the operating system's own name for the screen
  int x = 0, y = 0;        // physical pixels
  int width = 0, height = 0;
  double scaleFactor = 1.0;
};

// One record per screen, in the shell's order, members in this order: `id`
// "monitor-<x>-<y>", `name` "Main Display" for the screen at (0, 0) and
// otherwise "External Display <index>", `width`, `height`, `scaleFactor`,
// `x`, `y`, `primary` (the screen at (0, 0)) and `systemName`.
nlohmann::ordered_json monitorRecords(const std::vector<ScreenInfo>& screens);

std::string monitorId(int x, int y);

}  // namespace tavrelin::windows
