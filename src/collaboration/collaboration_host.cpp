/*
 * Runs at most one room and answers commands about it with a value or an error sentence.
 * start_room builds the server and state without holding the room lock, then stores them under it.
 * stop_room takes the room out under the same lock and passes it to retire, which finishes the
 * shutdown on its own thread. Device commands work on the stored room's state while holding the
 * lock, so the room cannot be swapped midway. The destructor waits for every retiring thread.
 */
#include "collaboration_host.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "connection_caps.h"
#include "guarded.h"
#include "identifiers.h"

namespace tavrelin::collaboration {

namespace asio = boost::asio;

// Connecting a UDP socket only makes the system choose a route and a local address. Each step runs
// only if the ones before it succeeded, so any failure leaves the loopback address in place.
std::string local_ip(const std::string& probe_address, std::uint16_t probe_port) {
  asio::io_context io;
  asio::ip::udp::socket socket(io);
  boost::system::error_code ec;
  std::string address = "127.0.0.1";
  const auto probe = asio::ip::make_address_v4(probe_address, ec);
  if (!ec) socket.open(asio::ip::udp::v4(), ec);
  if (!ec) socket.bind(asio::ip::udp::endpoint(asio::ip::address_v4::any(), 0), ec);
  if (!ec) socket.connect(asio::ip::udp::endpoint(probe, probe_port), ec);
  if (!ec) {
    const auto local = socket.local_endpoint(ec);
    if (!ec && local.address().is_v4() && !local.address().is_unspecified()) address = local.address().to_string();
  }
  boost::system::error_code ignored;
  socket.close(ignored);
  return address;
}

// Every join link carries the token of its own role, so the links are not interchangeable. The
// media socket link also carries the PIN in its query.
nlohmann::ordered_json build_descriptor(const RoomState& room, const std::string& host_ip, std::uint16_t port) {
  const std::string origin = "http://" + host_ip + ":" + std::to_string(port);
  const auto join_url = [&](const char* role) { return origin + "/join/" + room.token_of(role); };
  nlohmann::ordered_json descriptor;
  descriptor["transport"] = "local";
  descriptor["sessionId"] = room.session_id;
  descriptor["port"] = port;
  descriptor["localAddress"] = origin;
  descriptor["mediaUrl"] = join_url("media");
  descriptor["protocolUrl"] = join_url("protocol");
  descriptor["pastorUrl"] = join_url("pastor");
  descriptor["observerUrl"] = join_url("observer");
  descriptor["expiresInSeconds"] = static_cast<std::uint64_t>(kRoomLifetime.count());
  descriptor["pin"] = room.pin;
  descriptor["mediaSocketUrl"] =
      "ws://" + host_ip + ":" + std::to_string(port) + "/ws/" + room.token_of("media") + "?pin=" + room.pin;
  return descriptor;
}

CollaborationHost::CollaborationHost(std::shared_ptr<const Clock> clock, RoomLimits limits)
    : clock_(std::move(clock)), limits_(limits) {
  raise_descriptor_limit();
}

// stop_room may add one more retiring thread, so it must run before the joins. Destroying a thread
// that is still joinable would terminate the process.
CollaborationHost::~CollaborationHost() {
  stop_room();
  std::lock_guard<std::mutex> lock(retiring_mutex_);
  for (auto& retiring : retiring_) retiring.thread.join();
}

void CollaborationHost::retire(std::unique_ptr<RunningRoom> room) {
  std::lock_guard<std::mutex> lock(retiring_mutex_);
  // Threads that have finished are joined here, so the list does not grow with every stopped room.
  // The flag is the last thing a thread sets, so these joins hardly wait.
  std::erase_if(retiring_, [](Retiring& retiring) {
    if (!retiring.finished->load()) return false;
    retiring.thread.join();
    return true;
  });
  auto finished = std::make_shared<std::atomic<bool>>(false);
  // The thread owns the room. Connections are shut down first, then the event channel is closed,
  // and the room is destroyed before the flag reports completion.
  std::thread thread([room = std::move(room), finished]() mutable {
    room->server->shutdown();
    room->state->events.close();
    room.reset();
    finished->store(true);
  });
  retiring_.push_back(Retiring{std::move(thread), std::move(finished)});
}

HostAnswer CollaborationHost::start_room() {
  std::optional<nlohmann::ordered_json> existing;
  if (!with_lock(mutex_, [&] {
        if (room_) existing = room_->descriptor;
      }))
    return HostAnswer::failure(kRoomLockUnavailable);
  // A stored room is answered without opening another port or making new tokens.
  if (existing) return HostAnswer::success(*existing);

  // The port has to be known before the descriptor can be built, so listening comes first and
  // serving starts only once the state exists.
  auto listening = RoomServer::listen(limits_);
  if (auto* error = std::get_if<std::string>(&listening)) return HostAnswer::failure(*error);
  auto server = std::move(std::get<std::unique_ptr<RoomServer>>(listening));
  const std::uint16_t port = server->port();
  const std::string host_ip = local_ip();

  std::string session_id = token();
  std::string pin = session_pin();
  std::map<std::string, std::string> role_by_token;
  // Each role gets a fresh token, and the map is keyed by token so that a token leads to its role.
  for (const char* role : {"media", "protocol", "pastor", "observer"}) role_by_token.emplace(token(), role);
  auto state = std::make_shared<RoomState>(clock_, std::move(session_id), std::move(pin), std::move(role_by_token), limits_);

  auto room = std::make_unique<RunningRoom>();
  room->descriptor = build_descriptor(*state, host_ip, port);
  room->state = state;
  room->server = std::move(server);
  room->server->start(state);

  // A start that ran at the same time may have stored its room first: keep
  // that one, so every caller holds the descriptor of the room that runs.
  std::unique_ptr<RunningRoom> discarded;  // shut down when this returns
  nlohmann::ordered_json answer;
  // The second look at room_ is needed because the lock was free while the server was being set
  // up. If two callers both found no room, the later one gives up its own server and returns the
  // stored descriptor. The discarded room is declared outside the lambda, so its shutdown does not
  // run inside the locked section.
  if (!with_lock(mutex_, [&] {
        if (room_) {
          discarded = std::move(room);
          answer = room_->descriptor;
        } else {
          answer = room->descriptor;
          room_ = std::move(room);
        }
      }))
    return HostAnswer::failure(kRoomLockUnavailable);
  return HostAnswer::success(std::move(answer));
}

HostAnswer CollaborationHost::get_room() {
  nlohmann::ordered_json descriptor = nullptr;
  if (!with_lock(mutex_, [&] {
        if (room_) descriptor = room_->descriptor;
      }))
    return HostAnswer::failure(kRoomLockUnavailable);
  return HostAnswer::success(std::move(descriptor));
}

HostAnswer CollaborationHost::stop_room() {
  std::unique_ptr<RunningRoom> stopping;
  // Once the pointer is moved out, other calls see no room, and a new one can start while the old
  // one is still closing.
  if (!with_lock(mutex_, [&] { stopping = std::move(room_); })) return HostAnswer::failure(kRoomLockUnavailable);
  if (stopping) {
    // The port is released now; closing the open connections may wait for
    // their peers, so it finishes in the background.
    stopping->server->stop_accepting();
    retire(std::move(stopping));
  }
  return HostAnswer::success();
}

HostAnswer CollaborationHost::list_devices() {
  HostAnswer answer = HostAnswer::success(nlohmann::ordered_json::array());
  // A failure inside the lambda replaces the prepared array, while a failure to take the room lock
  // is reported separately.
  if (!with_lock(mutex_, [&] {
        if (!room_) return;
        const auto records = room_->state->devices.list();
        if (!records) {
          answer = HostAnswer::failure(kDeviceLockUnavailable);
          return;
        }
        for (const DeviceRecord& record : *records) answer.value.push_back(record.to_json());
      }))
    return HostAnswer::failure(kRoomLockUnavailable);
  return answer;
}

HostAnswer CollaborationHost::revoke_device(const std::string& device_id) {
  // Every spelling of one UUID is the same device.
  const auto canonical = canonical_uuid(device_id);
  if (!canonical) return HostAnswer::failure(kInvalidDeviceId);
  HostAnswer answer = HostAnswer::success();
  if (!with_lock(mutex_, [&] {
        if (!room_) {
          answer = HostAnswer::failure(kNoRoom);
          return;
        }
        RoomState& room = *room_->state;
        // The id is marked as revoked before its record is removed, so it stays revoked even if
        // the removal fails.
        if (!room.revoked_device_ids.insert(*canonical)) {
          answer = HostAnswer::failure(kRevocationLockUnavailable);
          return;
        }
        RevocationCloser bound_session;
        if (!room.devices.remove(*canonical, &bound_session)) {
          answer = HostAnswer::failure(kDeviceLockUnavailable);
          return;
        }
        // Publishing comes before the session callback because the callback needs this exact
        // shared text to recognise when it has been written.
        const SharedText notice = room.events.publish(access_revoked_message(*canonical));
        // The device's open session ends once it has passed the notice on,
        // whether or not the device speaks again.
        if (bound_session) bound_session(notice);
      }))
    return HostAnswer::failure(kRoomLockUnavailable);
  return answer;
}

// The returned pointer keeps the state alive after the room stops. Null can also mean that the
// lock was unavailable.
std::shared_ptr<RoomState> CollaborationHost::room_state() {
  std::shared_ptr<RoomState> state;
  with_lock(mutex_, [&] {
    if (room_) state = room_->state;
  });
  return state;
}

std::size_t CollaborationHost::open_connections() {
  std::size_t count = 0;
  with_lock(mutex_, [&] {
    if (room_) count = room_->server->open_connections();
  });
  return count;
}

}  // namespace tavrelin::collaboration
