#pragma once
// One running relay: the listener (the collaboration room server's, routed
// over many rooms), the room directory and the sweep that ends rooms whose
// lifetime is over.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "collaboration/clock.h"
#include "collaboration/room_server.h"
#include "relay_config.h"
#include "relay_routes.h"

namespace tavrelin::relay {

class RelayService {
 public:
  // Listens at once; throws std::runtime_error with a readable sentence.
  // `check` replaces the account service (tests); empty: the configured one.
  explicit RelayService(const RelayConfig& config,
                        std::shared_ptr<const collaboration::Clock> clock = collaboration::system_clock(),
                        CreationCheck check = {}, std::chrono::milliseconds sweep_every = std::chrono::seconds(30));
  ~RelayService();
  RelayService(const RelayService&) = delete;
  RelayService& operator=(const RelayService&) = delete;

  std::uint16_t port() const;
  // The origin the room links are made from.
  const std::string& public_url() const { return public_url_; }
  std::shared_ptr<RoomDirectory> rooms() const { return rooms_; }
  std::size_t open_connections() const { return server_->open_connections(); }
  // Closes every connection and stops; safe to call more than once.
  void stop();

 private:
  std::shared_ptr<RoomDirectory> rooms_;
  std::string public_url_;
  std::unique_ptr<collaboration::RoomServer> server_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread sweeper_;
};

}  // namespace tavrelin::relay
