/*
 * Keeps the open rooms in one map guarded by a mutex, from create() until end() or sweep() takes
 * them out. Both removals move the room out under the lock and close its event channel after
 * releasing it. Callers hold shared pointers, so a room found earlier stays valid after its
 * removal.
 */
#include "room_directory.h"

#include <vector>

#include "collaboration/identifiers.h"

namespace tavrelin::relay {

using collaboration::RoomState;

RoomDirectory::RoomDirectory(std::shared_ptr<const collaboration::Clock> clock, DirectorySettings settings)
    : clock_(std::move(clock)), settings_(std::move(settings)) {}

std::shared_ptr<RoomState> RoomDirectory::create() {
  const std::string id =
      settings_.relay_name.empty() ? collaboration::token() : settings_.relay_name + "-" + collaboration::token();
  std::map<std::string, std::string> role_by_token;
  for (const char* role : {"media", "protocol", "pastor", "observer"}) role_by_token.emplace(collaboration::token(), role);
  // No room code: the links themselves carry 128 random bits each.
  auto room = std::make_shared<RoomState>(clock_, id, std::string(), std::move(role_by_token), settings_.limits,
                                          settings_.room_lifetime);
  // The room stores this callback and the directory stores the room, so a strong pointer would
  // form a cycle. The directory must itself be owned by a shared_ptr, or the weak pointer is empty
  // and the callback does nothing.
  std::weak_ptr<RoomDirectory> weak = weak_from_this();
  room->on_session_ended = [weak, id] {
    if (auto directory = weak.lock()) directory->end(id);
  };
  std::lock_guard<std::mutex> lock(mutex_);
  // Size check and insertion share one lock, so parallel calls cannot exceed the maximum. A
  // refused room is simply dropped.
  if (rooms_.size() >= settings_.max_rooms) return nullptr;
  rooms_.emplace(id, room);
  return room;
}

std::shared_ptr<RoomState> RoomDirectory::find(const std::string& room_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = rooms_.find(room_id);
  return found == rooms_.end() ? nullptr : found->second;
}

void RoomDirectory::end(const std::string& room_id) {
  std::shared_ptr<RoomState> ended;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = rooms_.find(room_id);
    if (found == rooms_.end()) return;
    ended = std::move(found->second);
    rooms_.erase(found);
  }
  ended->events.close();
}

std::size_t RoomDirectory::sweep() {
  std::vector<std::shared_ptr<RoomState>> ended;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = rooms_.begin(); it != rooms_.end();) {
      if (it->second->expired()) {
        ended.push_back(std::move(it->second));
        // erase() returns the next entry, so the loop does not advance again.
        it = rooms_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& room : ended) room->events.close();
  return ended.size();
}

std::size_t RoomDirectory::size() {
  std::lock_guard<std::mutex> lock(mutex_);
  return rooms_.size();
}

}  // namespace tavrelin::relay
