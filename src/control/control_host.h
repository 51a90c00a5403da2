#pragma once
// The process's one remote control: its settings file, its key, the link to
// the main page and, while enabled, the listener. The native commands reach
// it only through here; every method is safe from any thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "access_key.h"
#include "commands/dispatcher.h"
#include "control_limits.h"
#include "control_listener.h"
#include "page_link.h"
#include "settings_file.h"

namespace tavrelin::control {

inline constexpr const char* kSettingsNotValid = "The remote control settings are not valid.";
inline constexpr const char* kPortNotValid = "The remote control port must be a whole number from 1024 to 65535.";
inline constexpr const char* kSettingsNotSaved = "Tavrelin could not save the remote control settings.";

struct ControlHostOptions {
  // Where remote-control.json lives; without one nothing can be saved.
  std::optional<std::filesystem::path> settings_file;
  ControlLimits limits;
  std::function<void(const std::string&)> log;
  // The address other devices reach this computer by (for the addresses
  // shown to the operator).
  std::function<std::string()> network_address;
  // Test hook: the port to bind instead of the configured one (0: any).
  std::optional<std::uint16_t> bind_port_override;
};

class ControlHost {
 public:
  explicit ControlHost(ControlHostOptions options);
  ~ControlHost();
  ControlHost(const ControlHost&) = delete;
  ControlHost& operator=(const ControlHost&) = delete;

  // Reads the settings and, when enabled, starts listening.
  void start();
  // Stops listening for good (the app is quitting).
  void shutdown();

  // {enabled, port, allowNetwork, key, listening, error, addresses}
  Json describe();
  // Changes any of enabled, port, allowNetwork and applies them at once.
  CommandOutcome change(const Json& args);
  // A new key: the old one stops working at once and its sockets close.
  CommandOutcome regenerate_key();

  PageLink& page() { return *link_; }
  // The running listener's port (0 when not listening).
  std::uint16_t listening_port();
  ControlListener::Counters counters();

 private:
  Json describe_locked();
  // Starts, restarts or stops the listener to match the settings.
  void apply_locked(bool force_restart);

  ControlHostOptions options_;
  std::shared_ptr<PageLink> link_;
  std::shared_ptr<AccessKey> key_;
  std::mutex mutex_;
  ControlSettings settings_;
  std::unique_ptr<ControlListener> listener_;
  // What the listener was started with.
  std::uint16_t bound_port_ = 0;
  bool bound_network_ = false;
  std::optional<std::string> error_;
  bool shut_down_ = false;
};

// Registers get_control_settings, set_control_settings and
// regenerate_control_key. The host must outlive the dispatcher's use.
void registerControlCommands(CommandDispatcher& dispatcher, ControlHost& host);

}  // namespace tavrelin::control
