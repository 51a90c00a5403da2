#pragma once
// The remote control settings, kept in `remote-control.json` in the app's
// configuration folder, readable by the user alone (the file holds the key).

#include <cstdint>
#include <filesystem>
#include <string>

namespace tavrelin::control {

inline constexpr const char* kSettingsFileName = "remote-control.json";
inline constexpr std::uint16_t kDefaultPort = 47290;
inline constexpr int kLowestPort = 1024;
inline constexpr int kHighestPort = 65535;

struct ControlSettings {
  bool enabled = false;
  std::uint16_t port = kDefaultPort;
  bool allowNetwork = false;
  // Empty until the listener is first enabled.
  std::string key;

  bool operator==(const ControlSettings&) const = default;
};

// Reads the file. A missing, unreadable or corrupt file gives the defaults;
// each field that is present and valid is kept on its own, so a readable key
// survives damage to the rest. Never throws.
ControlSettings load_settings(const std::filesystem::path& file);

// Writes the whole file in one step (a private temporary file renamed over
// the old one), mode 0600, creating the folder when needed. Answers false on
// any failure, leaving the old file as it was.
bool save_settings(const std::filesystem::path& file, const ControlSettings& settings);

}  // namespace tavrelin::control
