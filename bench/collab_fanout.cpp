// Fan-out load on a local room: one operator socket sends a snapshot twice a
// second to a room with N observer sockets on loopback. Reports the delivery
// latency (p50/p99 over every delivery, and the time until the last observer
// of a snapshot has it), the room's CPU use and its memory per session.
//
// Three processes, so that neither side starves the other unseen and each
// one's CPU time can be read apart: the room, the observers (spread over a
// few threads, each with its own I/O context), and this one, which plays the
// operator at a steady pace and collects the figures. Times are taken from
// the monotonic clock, which all processes on the machine share. The first
// snapshots warm the room up and are not measured. The load average is
// printed before and after: the machine may be shared.
//
// Usage: collab_fanout [observers=1000] [seconds=20] [observer_threads=2]

#include <utility>  // Boost 1.74's awaitable.hpp needs std::exchange declared first.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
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

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Json = nlohmann::ordered_json;
using namespace tavrelin::collaboration;

namespace {

constexpr int kWarmUpSnapshots = 4;
constexpr auto kOperatorPace = std::chrono::milliseconds(500);
constexpr const char* kSentMarker = "\"benchSentNs\":";

std::int64_t monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t epoch_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

void raise_descriptor_limit(rlim_t wanted) {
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

ProcessUsage usage_of(pid_t pid) {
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

bool write_all(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool read_all(int fd, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = read(fd, bytes, size);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

std::string read_line(int fd) {
  std::string line;
  for (char c; read(fd, &c, 1) == 1 && c != '\n';) line.push_back(c);
  return line;
}

// Blocks until the other side closes the pipe.
void wait_for_close(int fd) {
  char byte;
  while (read(fd, &byte, 1) > 0) {
  }
}

// The room process: starts the room, writes its descriptor, runs until the
// parent closes the pipe.
[[noreturn]] void run_room(int to_parent, int from_parent) {
  {
    CollaborationHost host;
    const HostAnswer started = host.start_room();
    const std::string line = (started.ok ? started.value.dump() : std::string("{}")) + "\n";
    if (!write_all(to_parent, line.data(), line.size())) std::_Exit(1);
    wait_for_close(from_parent);
    host.stop_room();
  }
  std::_Exit(0);
}

using Stream = websocket::stream<beast::tcp_stream>;

std::unique_ptr<Stream> connect(asio::io_context& io, std::uint16_t port, const std::string& target) {
  auto ws = std::make_unique<Stream>(io);
  beast::get_lowest_layer(*ws).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  beast::get_lowest_layer(*ws).socket().set_option(tcp::no_delay(true));
  ws->handshake("127.0.0.1", target);
  return ws;
}

// One measured delivery: the snapshot (its send instant) and how long it took.
struct Delivery {
  std::int64_t sent_ns;
  std::int64_t latency_ns;
};

// One observer thread: its own I/O context and its share of the sockets.
class ObserverLane {
 public:
  void connect_all(std::uint16_t port, const std::string& target, int count) {
    for (int i = 0; i < count; ++i) {
      auto client = std::make_unique<Client>();
      client->ws = connect(io_, port, target);
      clients_.push_back(std::move(client));
    }
    deliveries_.reserve(static_cast<std::size_t>(count) * 256);
    for (auto& client : clients_) read_next(*client);
  }

  void run() { thread_ = std::thread([this] { io_.run(); }); }

  void stop() {
    asio::post(io_, [this] {
      for (auto& client : clients_) beast::get_lowest_layer(*client->ws).close();
    });
    thread_.join();
  }

  const std::vector<Delivery>& deliveries() const { return deliveries_; }

 private:
  struct Client {
    std::unique_ptr<Stream> ws;
    beast::flat_buffer buffer;
  };

  void read_next(Client& client) {
    client.ws->async_read(client.buffer, [this, &client](beast::error_code ec, std::size_t) {
      if (ec) return;
      const std::int64_t now = monotonic_ns();
      const char* data = static_cast<const char*>(client.buffer.data().data());
      const std::size_t size = client.buffer.size();
      const void* at = memmem(data, size, kSentMarker, std::strlen(kSentMarker));
      if (at) {
        const std::int64_t sent = std::strtoll(static_cast<const char*>(at) + std::strlen(kSentMarker), nullptr, 10);
        if (sent > 0) deliveries_.push_back({sent, now - sent});
      }
      client.buffer.consume(size);
      read_next(client);
    });
  }

  asio::io_context io_{1};
  std::vector<std::unique_ptr<Client>> clients_;
  std::vector<Delivery> deliveries_;
  std::thread thread_;
};

// The observers' process: connects, says "ready", records deliveries until
// the parent closes the control pipe, then sends every delivery back.
[[noreturn]] void run_observers(int to_parent, int from_parent, std::uint16_t port, const std::string& target,
                                int observers, int threads) {
  std::vector<std::unique_ptr<ObserverLane>> lanes;
  for (int t = 0; t < threads; ++t) {
    auto lane = std::make_unique<ObserverLane>();
    lane->connect_all(port, target, observers / threads + (t < observers % threads ? 1 : 0));
    lanes.push_back(std::move(lane));
  }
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

// A snapshot as the operator's console sends it, marked with its send instant;
// warm-up snapshots carry 0, so they are not measured.
std::string snapshot_text(const std::string& session_id, const std::string& device, int revision, bool measured) {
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

double percentile_ms(std::vector<std::int64_t> values, double p) {
  if (values.empty()) return 0;
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<long>(index), values.end());
  return static_cast<double>(values[index]) / 1e6;
}

pid_t spawn(const std::function<void(int to_parent, int from_parent)>& child, int& from_child, int& to_child) {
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

}  // namespace

int main(int argc, char** argv) {
  const int observers = std::max(1, argc > 1 ? std::atoi(argv[1]) : 1000);
  const int seconds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 20);
  const int observer_threads = std::clamp(argc > 3 ? std::atoi(argv[3]) : 2, 1, observers);
  raise_descriptor_limit(static_cast<rlim_t>(observers) * 2 + 256);
  const std::string load_before = load_average();

  int from_room = -1, to_room = -1;
  const pid_t room_pid = spawn([](int up, int down) { run_room(up, down); }, from_room, to_room);
  const auto descriptor = Json::parse(read_line(from_room), nullptr, false);
  if (!descriptor.is_object() || !descriptor.contains("port")) {
    std::cerr << "The room did not start.\n";
    return 1;
  }
  const std::uint16_t port = descriptor["port"];
  const std::string session_id = descriptor["sessionId"];
  const std::string pin = descriptor["pin"];
  const auto token_of = [&](const char* link) {
    const std::string url = descriptor[link];
    return url.substr(url.rfind('/') + 1);
  };
  const std::string observer_target = "/ws/" + token_of("observerUrl") + "?pin=" + pin;
  const std::string media_target = "/ws/" + token_of("mediaUrl") + "?pin=" + pin;

  const ProcessUsage idle = usage_of(room_pid);
  int from_observers = -1, to_observers = -1;
  const pid_t observers_pid = spawn(
      [&](int up, int down) {
        close(from_room);
        close(to_room);
        run_observers(up, down, port, observer_target, observers, observer_threads);
      },
      from_observers, to_observers);
  if (read_line(from_observers) != "ready") {
    std::cerr << "The observers could not connect.\n";
    return 1;
  }
  const ProcessUsage connected = usage_of(room_pid);

  asio::io_context operator_io;
  auto operator_socket = connect(operator_io, port, media_target);
  operator_socket->text(true);
  const std::string operator_device = uuid_text(random_uuid());

  const int measured = seconds * 2;
  ProcessUsage room_start{}, observers_start{};
  auto start_wall = std::chrono::steady_clock::now();
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < kWarmUpSnapshots + measured; ++i) {
    if (i == kWarmUpSnapshots) {
      room_start = usage_of(room_pid);
      observers_start = usage_of(observers_pid);
      start_wall = std::chrono::steady_clock::now();
    }
    operator_socket->write(asio::buffer(snapshot_text(session_id, operator_device, i, i >= kWarmUpSnapshots)));
    next += kOperatorPace;
    std::this_thread::sleep_until(next);  // the operator's pace, not a wait for an event
  }
  const ProcessUsage room_end = usage_of(room_pid);
  const ProcessUsage observers_end = usage_of(observers_pid);
  const double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_wall).count();

  close(to_observers);
  std::uint64_t total = 0;
  std::vector<Delivery> deliveries;
  if (read_all(from_observers, &total, sizeof total)) {
    deliveries.resize(total);
    if (!read_all(from_observers, deliveries.data(), total * sizeof(Delivery))) deliveries.clear();
  }
  waitpid(observers_pid, nullptr, 0);
  beast::get_lowest_layer(*operator_socket).close();
  close(to_room);
  waitpid(room_pid, nullptr, 0);

  std::vector<std::int64_t> latencies;
  std::map<std::int64_t, std::int64_t> last_by_snapshot;
  latencies.reserve(deliveries.size());
  for (const Delivery& delivery : deliveries) {
    latencies.push_back(delivery.latency_ns);
    auto& last = last_by_snapshot[delivery.sent_ns];
    last = std::max(last, delivery.latency_ns);
  }
  std::vector<std::int64_t> completions;
  for (const auto& [sent, last] : last_by_snapshot) completions.push_back(last);

  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const auto cpu_percent = [&](const ProcessUsage& from, const ProcessUsage& to) {
    return 100.0 * static_cast<double>(to.cpu_ticks - from.cpu_ticks) / ticks / wall_s;
  };
  std::printf("observers               %d, on %d threads in their own process\n", observers, observer_threads);
  std::printf("room threads            %u (machine has %u cores)\n", std::clamp(std::thread::hardware_concurrency(), 2u, 4u),
              std::thread::hardware_concurrency());
  std::printf("snapshots measured      %d after %d warm-up (%zu bytes each)\n", measured, kWarmUpSnapshots,
              snapshot_text(session_id, operator_device, 0, true).size());
  std::printf("deliveries measured     %zu of %zu expected\n", latencies.size(),
              static_cast<std::size_t>(observers) * static_cast<std::size_t>(measured));
  std::printf("delivery latency p50    %.2f ms\n", percentile_ms(latencies, 0.50));
  std::printf("delivery latency p99    %.2f ms\n", percentile_ms(latencies, 0.99));
  std::printf("delivery latency max    %.2f ms\n", percentile_ms(latencies, 1.0));
  std::printf("last observer p50/p99   %.2f / %.2f ms (per snapshot, until every observer has it)\n",
              percentile_ms(completions, 0.50), percentile_ms(completions, 0.99));
  std::printf("room CPU                %.1f %% of one core\n", cpu_percent(room_start, room_end));
  std::printf("observers' CPU          %.1f %% of one core\n", cpu_percent(observers_start, observers_end));
  std::printf("room memory             %ld KiB idle, %ld KiB connected, %ld KiB after the run: %.1f KiB per session\n",
              idle.rss_kib, connected.rss_kib, room_end.rss_kib,
              static_cast<double>(room_end.rss_kib - idle.rss_kib) / static_cast<double>(observers));
  std::printf("load average            %s before, %s after\n", load_before.c_str(), load_average().c_str());
  return 0;
}
