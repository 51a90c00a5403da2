#pragma once
// Pieces shared by the room benchmarks: several processes on one machine
// (room, clients, operator) talking over pipes, sockets from chosen loopback
// addresses, snapshot texts marked with their send instant, and the
// process figures read from /proc.

#include <utility>  // Boost 1.74's awaitable.hpp needs std::exchange declared first.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "collaboration/collaboration_host.h"
#include "collaboration/identifiers.h"

namespace tavrelin::bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Json = nlohmann::ordered_json;
using collaboration::random_uuid;
using collaboration::uuid_text;

inline constexpr const char* kSentMarker = "\"benchSentNs\":";

inline std::int64_t monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

inline std::int64_t epoch_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

inline std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

inline void raise_descriptor_limit(rlim_t wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = std::min(wanted, limit.rlim_max);
  setrlimit(RLIMIT_NOFILE, &limit);
}

// utime + stime in clock ticks, and the resident set in KiB, of a process.
struct ProcessUsage {
  long cpu_ticks = 0;
  long rss_kib = 0;
};

inline ProcessUsage usage_of(pid_t pid) {
  ProcessUsage usage;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  if (close != std::string::npos) {
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    for (int index = 3; fields >> field; ++index) {
      if (index == 14) usage.cpu_ticks += std::stol(field);
      if (index == 15) {
        usage.cpu_ticks += std::stol(field);
        break;
      }
    }
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) usage.rss_kib = std::stol(line.substr(6));
  return usage;
}

inline bool write_all(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

inline bool read_all(int fd, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = read(fd, bytes, size);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

inline std::string read_line(int fd) {
  std::string line;
  for (char c; read(fd, &c, 1) == 1 && c != '\n';) line.push_back(c);
  return line;
}

// Blocks until the other side closes the pipe.
inline void wait_for_close(int fd) {
  char byte;
  while (read(fd, &byte, 1) > 0) {
  }
}

using Stream = websocket::stream<beast::tcp_stream>;

// A WebSocket from the loopback address `from` (any 127.x.y.z).
inline std::unique_ptr<Stream> connect(asio::io_context& io, std::uint16_t port, const std::string& target,
                                const std::string& from = "127.0.0.1") {
  auto ws = std::make_unique<Stream>(io);
  auto& socket = beast::get_lowest_layer(*ws).socket();
  socket.open(tcp::v4());
  socket.bind(tcp::endpoint(asio::ip::make_address(from), 0));
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  beast::get_lowest_layer(*ws).socket().set_option(tcp::no_delay(true));
  ws->handshake("127.0.0.1", target);
  return ws;
}

// One measured delivery: the snapshot (its send instant), how long until its
// last byte was in the observer's socket (the kernel's receive timestamp),
// and how long until the observer's thread had read it whole. On one machine
// the second also holds the wait for the observers' own turn on a core, which
// phones on their own devices do not share with the room.
struct Delivery {
  std::int64_t sent_ns;
  std::int64_t arrived_ns;
  std::int64_t latency_ns;
};

inline std::int64_t realtime_ns() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The kernel stamps received data with the wall clock; the send instants are
// monotonic. The offset between the two, read with the least gap of a few
// tries, turns one into the other for the short run of a benchmark.
inline std::int64_t realtime_minus_monotonic_ns() {
  std::int64_t best_gap = INT64_MAX, offset = 0;
  for (int i = 0; i < 16; ++i) {
    const std::int64_t before = monotonic_ns();
    const std::int64_t wall = realtime_ns();
    const std::int64_t after = monotonic_ns();
    if (after - before < best_gap) {
      best_gap = after - before;
      offset = wall - (before + (after - before) / 2);
    }
  }
  return offset;
}

// One observer thread with its share of the sockets, read through epoll
// with plain non-blocking reads. Each read is timestamped as soon as it
// returns, and a delivery counts once the whole message (its final frame)
// is in: the figure is the time from the operator's send until the
// observer holds the full message, not how fast a client library parses.
class ObserverLane {
 public:
  // With a `read_delay`, the lane waits that long after its sockets wake it
  // before reading them, so it stays off the cores while the room sends (as
  // phones on their own devices do); the kernel's stamps still say when each
  // message arrived, only the read figures then carry the delay.
  explicit ObserverLane(std::chrono::milliseconds read_delay = {})
      : epoll_(epoll_create1(EPOLL_CLOEXEC)), read_delay_(read_delay) {}
  ~ObserverLane() {
    for (auto& client : clients_)
      if (client->fd >= 0) ::close(client->fd);
    ::close(epoll_);
  }
  ObserverLane(const ObserverLane&) = delete;
  ObserverLane& operator=(const ObserverLane&) = delete;

  void connect_all(std::uint16_t port, const std::string& target, int count, const std::string& from = "127.0.0.1") {
    add(port, target, count, from);
    begin_reading();
  }

  // Connects `count` more sockets (to one room); reading starts with
  // begin_reading(), once every room of the lane is connected.
  void add(std::uint16_t port, const std::string& target, int count, const std::string& from = "127.0.0.1") {
    for (int i = 0; i < count; ++i) clients_.push_back(open_socket(port, target, from));
  }

  void begin_reading() {
    clock_offset_ns_ = realtime_minus_monotonic_ns();
    deliveries_.reserve(clients_.size() * 256);
    for (std::size_t i = 0; i < clients_.size(); ++i) {
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.u64 = i;
      epoll_ctl(epoll_, EPOLL_CTL_ADD, clients_[i]->fd, &event);
      // What came with the handshake's answer is read like the rest.
      const std::int64_t now = monotonic_ns();
      take_frames(*clients_[i], now, now);
    }
  }

  void run() { thread_ = std::thread([this] { read_loop(); }); }

  void stop() {
    stopping_ = true;
    thread_.join();
    for (auto& client : clients_) {
      ::close(client->fd);
      client->fd = -1;
    }
  }

  const std::vector<Delivery>& deliveries() const { return deliveries_; }

 private:
  struct Client {
    int fd = -1;
    std::vector<char> buffer;  // unread bytes
    std::size_t used = 0;
    std::string message;       // the message being gathered from fragments
  };

  static std::unique_ptr<Client> open_socket(std::uint16_t port, const std::string& target, const std::string& from) {
    auto client = std::make_unique<Client>();
    client->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    const int one = 1;
    if (::bind(client->fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(client->fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0)
      throw std::runtime_error("cannot connect an observer");
    setsockopt(client->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(client->fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
    const std::string request = "GET " + target +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    if (!write_all(client->fd, request.data(), request.size())) throw std::runtime_error("cannot send the upgrade");
    std::string answer;
    char chunk[4096];
    std::size_t head_end = std::string::npos;
    while ((head_end = answer.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t got = ::read(client->fd, chunk, sizeof chunk);
      if (got <= 0) throw std::runtime_error("the upgrade was not answered");
      answer.append(chunk, static_cast<std::size_t>(got));
    }
    if (answer.rfind("HTTP/1.1 101", 0) != 0) throw std::runtime_error("the upgrade was refused: " + answer.substr(0, 40));
    client->buffer.resize(64 * 1024);
    const std::string rest = answer.substr(head_end + 4);
    std::memcpy(client->buffer.data(), rest.data(), rest.size());
    client->used = rest.size();
    fcntl(client->fd, F_SETFL, fcntl(client->fd, F_GETFL) | O_NONBLOCK);
    return client;
  }

  void read_loop() {
    std::vector<epoll_event> events(1024);
    while (!stopping_) {
      int ready = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 100);
      if (ready > 0 && read_delay_.count() > 0) {
        std::this_thread::sleep_for(read_delay_);
        ready = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 0);
      }
      for (int i = 0; i < ready; ++i) {
        Client& client = *clients_[events[static_cast<std::size_t>(i)].data.u64];
        if (client.buffer.size() - client.used < 16 * 1024) client.buffer.resize(client.buffer.size() * 2);
        iovec into{client.buffer.data() + client.used, client.buffer.size() - client.used};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr message{};
        message.msg_iov = &into;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(client.fd, &message, 0);
        if (got <= 0) {
          if (got == 0 || (errno != EAGAIN && errno != EINTR)) epoll_ctl(epoll_, EPOLL_CTL_DEL, client.fd, nullptr);
          continue;
        }
        const std::int64_t now = monotonic_ns();
        client.used += static_cast<std::size_t>(got);
        take_frames(client, now, arrival_of(message, now));
      }
    }
  }

  // When the last bytes of a read reached the socket, on the monotonic clock;
  // `read_at` when the kernel gave no stamp.
  std::int64_t arrival_of(msghdr& message, std::int64_t read_at) const {
    for (cmsghdr* part = CMSG_FIRSTHDR(&message); part; part = CMSG_NXTHDR(&message, part)) {
      if (part->cmsg_level != SOL_SOCKET || part->cmsg_type != SCM_TIMESTAMPNS) continue;
      timespec stamp{};
      std::memcpy(&stamp, CMSG_DATA(part), sizeof stamp);
      const std::int64_t arrived = std::int64_t{stamp.tv_sec} * 1'000'000'000 + stamp.tv_nsec - clock_offset_ns_;
      return std::min(arrived, read_at);
    }
    return read_at;
  }

  // Takes every whole frame from the client's bytes; `now` is when they were
  // read, `arrived` when the last of them reached the socket.
  void take_frames(Client& client, std::int64_t now, std::int64_t arrived) {
    std::size_t at = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(client.buffer.data());
    while (client.used - at >= 2) {
      const bool fin = (bytes[at] & 0x80) != 0;
      const unsigned opcode = bytes[at] & 0x0f;
      std::uint64_t length = bytes[at + 1] & 0x7f;
      std::size_t header = 2;
      if (length == 126) {
        if (client.used - at < 4) break;
        length = (std::uint64_t{bytes[at + 2]} << 8) | bytes[at + 3];
        header = 4;
      } else if (length == 127) {
        if (client.used - at < 10) break;
        length = 0;
        for (int b = 0; b < 8; ++b) length = (length << 8) | bytes[at + 2 + static_cast<std::size_t>(b)];
        header = 10;
      }
      if (client.used - at < header + length) break;
      const char* payload = client.buffer.data() + at + header;
      if (opcode == 0x9) {
        // A ping is answered (a masked pong with a zero key echoes it).
        std::string pong{static_cast<char>(0x8a), static_cast<char>(0x80 | length), 0, 0, 0, 0};
        pong.append(payload, static_cast<std::size_t>(length));
        write_all(client.fd, pong.data(), pong.size());
      } else if (opcode == 0x1 || opcode == 0x0) {
        if (!fin || !client.message.empty()) client.message.append(payload, static_cast<std::size_t>(length));
        if (fin) {
          if (client.message.empty()) {
            record(payload, static_cast<std::size_t>(length), now, arrived);
          } else {
            record(client.message.data(), client.message.size(), now, arrived);
            client.message.clear();
          }
        }
      }
      at += header + static_cast<std::size_t>(length);
    }
    if (at > 0) {
      std::memmove(client.buffer.data(), client.buffer.data() + at, client.used - at);
      client.used -= at;
    }
  }

  void record(const char* data, std::size_t size, std::int64_t now, std::int64_t arrived) {
    const void* at = memmem(data, size, kSentMarker, std::strlen(kSentMarker));
    if (!at) return;
    const std::int64_t sent = std::strtoll(static_cast<const char*>(at) + std::strlen(kSentMarker), nullptr, 10);
    if (sent > 0) deliveries_.push_back({sent, arrived - sent, now - sent});
  }

  int epoll_;
  std::chrono::milliseconds read_delay_;
  std::int64_t clock_offset_ns_ = 0;
  std::vector<std::unique_ptr<Client>> clients_;
  std::vector<Delivery> deliveries_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// The observers' process, once its lanes read: says "ready", records
// deliveries until the parent closes the control pipe, then sends every
// delivery back and exits.
[[noreturn]] inline void serve_observers(int to_parent, int from_parent,
                                         std::vector<std::unique_ptr<ObserverLane>>& lanes) {
  for (auto& lane : lanes) lane->run();
  if (!write_all(to_parent, "ready\n", 6)) std::_Exit(1);
  wait_for_close(from_parent);
  std::uint64_t total = 0;
  for (auto& lane : lanes) {
    lane->stop();
    total += lane->deliveries().size();
  }
  write_all(to_parent, &total, sizeof total);
  for (auto& lane : lanes)
    write_all(to_parent, lane->deliveries().data(), lane->deliveries().size() * sizeof(Delivery));
  std::_Exit(0);
}

// The parent's side: closes the control pipe and reads every delivery back.
inline std::vector<Delivery> collect_deliveries(int to_observers, int from_observers) {
  close(to_observers);
  std::uint64_t total = 0;
  std::vector<Delivery> deliveries;
  if (read_all(from_observers, &total, sizeof total)) {
    deliveries.resize(total);
    if (!read_all(from_observers, deliveries.data(), total * sizeof(Delivery))) deliveries.clear();
  }
  return deliveries;
}

// A snapshot as the operator's console sends it, marked with its send instant;
// warm-up snapshots carry 0, so they are not measured.
inline std::string snapshot_text(const std::string& session_id, const std::string& device, int revision, bool measured) {
  Json items = Json::array();
  for (int i = 0; i < 20; ++i)
    items.push_back({{"id", "lsi-m4x2k9a1-" + std::to_string(100000 + i)},
                     {"title", "Programme item number " + std::to_string(i + 1)},
                     {"durationSeconds", 300},
                     {"status", i < 5 ? "completed" : i == 5 ? "current" : "upcoming"}});
  const std::int64_t now = epoch_ms();
  Json timer = {{"programmeId", "prg-m4x2k9a1-abcdef"},
                {"programmeItemId", "lsi-m4x2k9a1-100005"},
                {"programmeItemTitle", "Programme item number 6"},
                {"hostNowMs", now},
                {"startedAtMs", now - 60000},
                {"pausedAtMs", nullptr},
                {"endsAtMs", now + 240000},
                {"durationMs", 300000},
                {"remainingMs", 240000},
                {"adjustmentMs", 0},
                {"running", true},
                {"projectedFinishMs", now + 240000},
                {"revision", revision}};
  Json snapshot = {{"sessionId", session_id},
                   {"roomName", "Tavrelin timer"},
                   {"hostNowMs", now},
                   {"revision", revision},
                   {"timer", timer},
                   {"programme",
                    {{"id", "prg-m4x2k9a1-abcdef"},
                     {"name", "Sunday service"},
                     {"currentItemId", "lsi-m4x2k9a1-100005"},
                     {"items", items}}},
                   {"devices", Json::array()},
                   {"pendingRequests", Json::array()},
                   {"recentMessages", Json::array()},
                   {"benchSentNs", measured ? monotonic_ns() : 0}};
  Json envelope = {{"morvanta", "collaboration"},
                   {"protocolVersion", 1},
                   {"messageId", uuid_text(random_uuid())},
                   {"sessionId", session_id},
                   {"senderDeviceId", device},
                   {"sentAtMs", now},
                   {"payload", {{"type", "snapshot"}, {"snapshot", snapshot}}}};
  return envelope.dump();
}

inline double percentile_ms(std::vector<std::int64_t> values, double p) {
  if (values.empty()) return 0;
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<long>(index), values.end());
  return static_cast<double>(values[index]) / 1e6;
}

inline pid_t spawn(const std::function<void(int to_parent, int from_parent)>& child, int& from_child, int& to_child) {
  int up[2], down[2];
  if (pipe(up) != 0 || pipe(down) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid == 0) {
    close(up[0]);
    close(down[1]);
    child(up[1], down[0]);
    std::_Exit(0);
  }
  close(up[1]);
  close(down[0]);
  from_child = up[0];
  to_child = down[1];
  return pid;
}


// The room process: starts a room with `limits`, writes its descriptor,
// runs until the parent closes the pipe.
[[noreturn]] inline void run_room(int to_parent, int from_parent, const collaboration::RoomLimits& limits) {
  {
    collaboration::CollaborationHost host(collaboration::system_clock(), limits);
    const collaboration::HostAnswer started = host.start_room();
    const std::string line = (started.ok ? started.value.dump() : std::string("{}")) + "\n";
    if (!write_all(to_parent, line.data(), line.size())) std::_Exit(1);
    wait_for_close(from_parent);
    host.stop_room();
  }
  std::_Exit(0);
}

// What the clients need of a room's descriptor, read from the room process.
struct RoomLinks {
  bool ok = false;
  std::uint16_t port = 0;
  std::string session_id;
  std::string pin;
  Json descriptor;

  static RoomLinks read_from(int fd) {
    RoomLinks links;
    links.descriptor = Json::parse(read_line(fd), nullptr, false);
    if (!links.descriptor.is_object() || !links.descriptor.contains("port")) return links;
    links.ok = true;
    links.port = links.descriptor["port"];
    links.session_id = links.descriptor["sessionId"];
    links.pin = links.descriptor["pin"];
    return links;
  }
  // The join token of a link ("mediaUrl", "observerUrl", ...).
  std::string token(const char* link) const {
    const std::string url = descriptor[link];
    return url.substr(url.rfind('/') + 1);
  }
  // The socket target of a link, with the room code.
  std::string socket_target(const char* link) const { return "/ws/" + token(link) + "?pin=" + pin; }
};

}  // namespace tavrelin::bench
