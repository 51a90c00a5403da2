#pragma once
// The floor of a fan-out on this machine: a server that does nothing but
// the kernel's part of it. It answers each WebSocket upgrade with a fixed
// reply, keeps one thread per usable core (each bound to its core, like the
// room's lanes) with its share of the sockets, and when a text arrives on
// its pipe encodes it once and sends the bytes to every socket with a plain
// non-blocking send(): no protocol, no checks, no queues. The same observers
// and clock measure it as the room, so the room's figures can be read
// against what any server on this machine would get.

#include <sys/eventfd.h>

#include <mutex>

#include "collaboration/io_thread_placement.h"
#include "collaboration/websocket_frames.h"
#include "room_bench.h"

namespace tavrelin::bench {

class FloorLane {
 public:
  FloorLane() : wake_(eventfd(0, EFD_CLOEXEC)) {}

  void adopt(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    sockets_.push_back(fd);
  }

  // Called from the pipe reader: the lane sends `frame` to each of its sockets.
  void offer(std::shared_ptr<const std::string> frame) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      frame_ = std::move(frame);
    }
    const std::uint64_t one = 1;
    write_all(wake_, &one, sizeof one);
  }

  void run(unsigned lane, std::optional<int> core) {
    std::thread([this, lane, core] {
      collaboration::place_io_thread(lane, core);
      for (std::uint64_t count = 0; read_all(wake_, &count, sizeof count);) {
        std::shared_ptr<const std::string> frame;
        std::vector<int> sockets;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          frame = std::move(frame_);
          sockets = sockets_;
        }
        if (!frame) continue;
        for (const int fd : sockets) ::send(fd, frame->data(), frame->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      }
    }).detach();
  }

 private:
  int wake_;
  std::mutex mutex_;
  std::vector<int> sockets_;
  std::shared_ptr<const std::string> frame_;
};

// Writes a text to the floor server's pipe: its length, then its bytes.
inline bool send_to_floor(int fd, const std::string& text) {
  const std::uint64_t size = text.size();
  return write_all(fd, &size, sizeof size) && write_all(fd, text.data(), text.size());
}

// The floor server's process: writes a descriptor shaped like a room's,
// serves until the parent closes the pipe.
[[noreturn]] inline void run_floor_server(int to_parent, int from_parent) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 4096) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    std::_Exit(1);

  const std::vector<int> cores = collaboration::usable_cores();
  const unsigned count = std::max<unsigned>(1, static_cast<unsigned>(cores.size()));
  std::vector<std::unique_ptr<FloorLane>> lanes;
  for (unsigned i = 0; i < count; ++i) {
    lanes.push_back(std::make_unique<FloorLane>());
    lanes.back()->run(i, collaboration::core_for_lane(cores, i, count));
  }

  std::thread([&lanes, listener] {
    static const std::string reply =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
    for (std::size_t next = 0;; ++next) {
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::string request;
      char chunk[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0) break;
        request.append(chunk, static_cast<std::size_t>(got));
      }
      const int no_delay = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
      write_all(fd, reply.data(), reply.size());
      lanes[next % lanes.size()]->adopt(fd);
    }
  }).detach();

  const Json descriptor = {{"port", ntohs(address.sin_port)},
                           {"sessionId", "floor"},
                           {"pin", "0"},
                           {"observerUrl", "/floor/observer"},
                           {"mediaUrl", "/floor/media"}};
  const std::string line = descriptor.dump() + "\n";
  if (!write_all(to_parent, line.data(), line.size())) std::_Exit(1);

  for (std::uint64_t size = 0; read_all(from_parent, &size, sizeof size);) {
    std::string text(size, '\0');
    if (!read_all(from_parent, text.data(), size)) break;
    auto frame = std::make_shared<const std::string>(collaboration::server_text_frames(text));
    for (auto& lane : lanes) lane->offer(frame);
  }
  std::_Exit(0);
}

}  // namespace tavrelin::bench
