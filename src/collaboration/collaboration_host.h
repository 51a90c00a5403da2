#pragma once
// The process's one collaboration host: at most one running local room,
// behind one lock. The native commands reach the room only through here.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock.h"
#include "room_limits.h"
#include "room_server.h"
#include "room_state.h"

namespace tavrelin::collaboration {

// A value for the caller, or one error sentence.
struct HostAnswer {
  bool ok = true;
  nlohmann::ordered_json value;  // null when there is nothing to answer
  std::string error;

  static HostAnswer success(nlohmann::ordered_json v = nullptr) { return {true, std::move(v), {}}; }
  static HostAnswer failure(std::string sentence) { return {false, nullptr, std::move(sentence)}; }
};

struct RunningRoom {
  nlohmann::ordered_json descriptor;
  std::shared_ptr<RoomState> state;
  // Destroying the server shuts it down gracefully.
  std::unique_ptr<RoomServer> server;
};

inline constexpr const char* kRoomLockUnavailable = "room lock unavailable";
inline constexpr const char* kDeviceLockUnavailable = "device lock unavailable";
inline constexpr const char* kRevocationLockUnavailable = "revocation lock unavailable";
inline constexpr const char* kInvalidDeviceId = "invalid device id";
inline constexpr const char* kNoRoom = "no collaboration room";

class CollaborationHost {
 public:
  // Raises the process's descriptor limit as far as the system allows.
  explicit CollaborationHost(std::shared_ptr<const Clock> clock = system_clock(), RoomLimits limits = {});
  ~CollaborationHost();
  CollaborationHost(const CollaborationHost&) = delete;
  CollaborationHost& operator=(const CollaborationHost&) = delete;

  // The running room's descriptor; starts a room when none is stored. A
  // stored room is answered as it is, also once it has expired.
  HostAnswer start_room();
  // The running room's descriptor, or null.
  HostAnswer get_room();
  // Shuts the room's server down; nothing to stop is not an error.
  HostAnswer stop_room();
  // Every device record of the running room; an empty array without a room.
  HostAnswer list_devices();
  // Cuts a device off for the rest of the room's life.
  HostAnswer revoke_device(const std::string& device_id);

  // The running room's shared state, or null (for fixtures and tests).
  std::shared_ptr<RoomState> room_state();
  // HTTP and WebSocket connections the running room holds open.
  std::size_t open_connections();

 private:
  // Finishes a stopped room's graceful shutdown off the caller's thread.
  void retire(std::unique_ptr<RunningRoom> room);

  std::shared_ptr<const Clock> clock_;
  const RoomLimits limits_;
  std::mutex mutex_;
  std::unique_ptr<RunningRoom> room_;

  struct Retiring {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  std::mutex retiring_mutex_;
  std::vector<Retiring> retiring_;
};

// The address other devices on the network reach this computer by: the
// local side of a UDP route towards `probe_address` (no datagram is sent);
// 127.0.0.1 when there is no such route.
std::string local_ip(const std::string& probe_address = "1.1.1.1", std::uint16_t probe_port = 80);

// The room's descriptor for the operator's UI, fields in their fixed order.
nlohmann::ordered_json build_descriptor(const RoomState& room, const std::string& host_ip, std::uint16_t port);

}  // namespace tavrelin::collaboration
