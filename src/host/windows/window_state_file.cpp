/*
 * Converts window states between the in-memory map and a JSON file, dropping bad records one by
 * one so the good ones survive. Loading and adopting an earlier file both go through
 * `parseWindowStates`, and both writers go through `saveWindowStates`, so the same limits and the
 * same replace step apply throughout. Failures come back as an empty map or false.
 */
#include "windows/window_state_file.h"

#include <nlohmann/json.hpp>

#include "files/file_io.h"

namespace tavrelin::windows {

namespace {
constexpr std::size_t kMaxFileBytes = 1024 * 1024;
constexpr int kMaxCoordinate = 100'000;

// Accepts whole numbers from -100000 to 100000; 10.5 or "10" counts as missing. The range is
// checked in 64 bits before narrowing to int.
std::optional<int> coordinate(const nlohmann::json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_number_integer()) return std::nullopt;
  const auto value = it->get<std::int64_t>();
  if (value < -kMaxCoordinate || value > kMaxCoordinate) return std::nullopt;
  return static_cast<int>(value);
}

bool flag(const nlohmann::json& record, const char* key, bool fallback) {
  auto it = record.find(key);
  return it != record.end() && it->is_boolean() ? it->get<bool>() : fallback;
}
}  // namespace

WindowStates parseWindowStates(const std::string& text) {
  WindowStates states;
  // The last argument turns parse exceptions off; bad text yields a discarded value, tested below.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return states;
  for (const auto& [label, record] : json.items()) {
    if (!record.is_object()) continue;
    const auto x = coordinate(record, "x"), y = coordinate(record, "y");
    const auto width = coordinate(record, "width"), height = coordinate(record, "height");
    // Position and size are required, while the flags fall back to defaults. A record with width 0
    // is skipped and its neighbours are kept.
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0) continue;
    states[label] = WindowState{*x,
                                *y,
                                *width,
                                *height,
                                flag(record, "maximised", false),
                                flag(record, "fullScreen", false),
                                flag(record, "visible", true),
                                flag(record, "decorated", true)};
  }
  return states;
}

std::string serialiseWindowStates(const WindowStates& states) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [label, s] : states) {
    json[label] = {{"x", s.x},
                   {"y", s.y},
                   {"width", s.width},
                   {"height", s.height},
                   {"maximised", s.maximised},
                   {"fullScreen", s.fullScreen},
                   {"visible", s.visible},
                   {"decorated", s.decorated}};
  }
  // A label with invalid UTF-8 gets replacement characters; the default handler would throw here.
  return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::filesystem::path windowStateFileIn(const std::filesystem::path& applicationDataFolder) {
  return applicationDataFolder / kWindowStateFileName;
}

bool adoptEarlierWindowStateFile(const std::filesystem::path& earlierFile, const std::filesystem::path& file) {
  std::error_code error;
  // A file already in place wins, and the earlier one is then left untouched.
  if (std::filesystem::exists(file, error)) return true;
  if (earlierFile == file || !std::filesystem::is_regular_file(earlierFile, error)) return false;
  const auto content = files::readWholeFile(earlierFile, kMaxFileBytes);
  // Rewritten through the parser, so rejected records are not carried over. The earlier file is
  // removed only after this save succeeds, which lets a failed move be tried again.
  if (!content || !saveWindowStates(file, parseWindowStates(*content))) return false;
  std::filesystem::remove(earlierFile, error);
  return true;
}

WindowStates loadWindowStates(const std::filesystem::path& file) {
  const auto content = files::readWholeFile(file, kMaxFileBytes);
  return content ? parseWindowStates(*content) : WindowStates{};
}

bool saveWindowStates(const std::filesystem::path& file, const WindowStates& states) {
  std::error_code ignored;
  // The error can be ignored because a folder that is still missing makes the write below fail.
  std::filesystem::create_directories(file.parent_path(), ignored);
  // Written beside and renamed over, so a crash mid-write keeps the old file.
  auto temporary = file;
  temporary += ".writing";
  if (!files::writeWholeFile(temporary, serialiseWindowStates(states), files::WriteMode::CreateOrReplace)) return false;
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  return !error;
}

}  // namespace tavrelin::windows
