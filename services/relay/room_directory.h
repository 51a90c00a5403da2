#pragma once
// The relay's open rooms by id. Rooms are independent: each has its own
// state, links and channel, and ends alone (by its operator, or when its
// lifetime is over).

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "collaboration/clock.h"
#include "collaboration/room_limits.h"
#include "collaboration/room_state.h"

namespace tavrelin::relay {

struct DirectorySettings {
  // Prefix of every room id this relay makes, so that a load balancer in
  // front of several relays can send a room's requests to its relay.
  std::string relay_name;
  std::chrono::seconds room_lifetime{43200};
  std::size_t max_rooms = 2000;
  collaboration::RoomLimits limits;
};

class RoomDirectory : public std::enable_shared_from_this<RoomDirectory> {
 public:
  RoomDirectory(std::shared_ptr<const collaboration::Clock> clock, DirectorySettings settings);

  // A new room with four fresh links; null when the relay holds its
  // maximum of rooms.
  std::shared_ptr<collaboration::RoomState> create();
  // An open room (also one whose lifetime is over but not yet swept), or
  // null.
  std::shared_ptr<collaboration::RoomState> find(const std::string& room_id);
  // Ends a room: its links stop working and its open sessions close once
  // they have passed on what the room already sent them.
  void end(const std::string& room_id);
  // Ends every room whose lifetime is over; answers how many.
  std::size_t sweep();
  std::size_t size();

  const DirectorySettings& settings() const { return settings_; }

 private:
  std::shared_ptr<const collaboration::Clock> clock_;
  const DirectorySettings settings_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<collaboration::RoomState>> rooms_;
};

}  // namespace tavrelin::relay
