/*
 * Builds the page's monitor list from plain screen data, using the position both as the id and as
 * the test for the primary screen.
 */
#include "windows/monitor_records.h"

namespace tavrelin::windows {

std::string monitorId(int x, int y) { return "monitor-" + std::to_string(x) + "-" + std::to_string(y); }

nlohmann::ordered_json monitorRecords(const std::vector<ScreenInfo>& screens) {
  auto records = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const auto& s = screens[i];
    const bool atOrigin = s.x == 0 && s.y == 0;
    records.push_back({
        {"id", monitorId(s.x, s.y)},
        {"name", atOrigin ? std::string("Main Display") : "External Display " + std::to_string(i)},
        {"width", s.width},
        {"height", s.height},
        {"scaleFactor", s.scaleFactor},
        {"x", s.x},
        {"y", s.y},
        {"primary", atOrigin},
        {"systemName", s.systemName},
    });
  }
  return records;
}

}  // namespace tavrelin::windows
