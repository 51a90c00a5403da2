// Fan-out load on a local room: one operator socket sends a snapshot twice a
// second to a room with N observer sockets on loopback. Reports the delivery
// latency (p50/p99), the room's CPU use and its memory per session.
//
// The room runs in a child process so its CPU time and memory can be read
// apart from the clients'.
//
// Usage: collab_fanout [observers=1000] [seconds=20]

#include <utility>  // Boost 1.74's awaitable.hpp needs std::exchange declared first.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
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
using namespace tavrelin::collaboration;

namespace {

std::int64_t monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t epoch_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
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

// The room process: starts the room, writes its descriptor, runs until the
// parent closes the pipe.
[[noreturn]] void run_room(int to_parent, int from_parent) {
  {
    CollaborationHost host;
    const HostAnswer started = host.start_room();
    const std::string line = (started.ok ? started.value.dump() : std::string("{}")) + "\n";
    if (write(to_parent, line.data(), line.size()) < 0) std::_Exit(1);
    char byte;
    while (read(from_parent, &byte, 1) > 0) {
    }
    host.stop_room();
  }
  std::_Exit(0);
}

std::string snapshot_text(const std::string& session_id, const std::string& device, int revision) {
  nlohmann::json items = nlohmann::json::array();
  for (int i = 0; i < 20; ++i)
    items.push_back({{"id", "lsi-m4x2k9a1-" + std::to_string(100000 + i)},
                     {"title", "Programme item number " + std::to_string(i + 1)},
                     {"durationSeconds", 300},
                     {"status", i < 5 ? "completed" : i == 5 ? "current" : "upcoming"}});
  const std::int64_t now = epoch_ms();
  nlohmann::json timer = {{"programmeId", "prg-m4x2k9a1-abcdef"},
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
  nlohmann::json snapshot = {{"sessionId", session_id},
                             {"roomName", "Tavrelin timer"},
                             {"hostNowMs", now},
                             {"revision", revision},
                             {"timer", timer},
                             {"programme", {{"id", "prg-m4x2k9a1-abcdef"}, {"name", "Sunday service"}, {"currentItemId", "lsi-m4x2k9a1-100005"}, {"items", items}}},
                             {"devices", nlohmann::json::array()},
                             {"pendingRequests", nlohmann::json::array()},
                             {"recentMessages", nlohmann::json::array()},
                             {"benchSentNs", monotonic_ns()}};
  nlohmann::json envelope = {{"morvanta", "collaboration"}, {"protocolVersion", 1},
                             {"messageId", uuid_text(random_uuid())}, {"sessionId", session_id},
                             {"senderDeviceId", device}, {"sentAtMs", now},
                             {"payload", {{"type", "snapshot"}, {"snapshot", snapshot}}}};
  return envelope.dump();
}

using Stream = websocket::stream<beast::tcp_stream>;

std::unique_ptr<Stream> connect(asio::io_context& io, std::uint16_t port, const std::string& target) {
  auto ws = std::make_unique<Stream>(io);
  beast::get_lowest_layer(*ws).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  ws->handshake("127.0.0.1", target);
  return ws;
}

struct Observer {
  std::unique_ptr<Stream> ws;
  beast::flat_buffer buffer;
};

double percentile(std::vector<double>& values, double p) {
  if (values.empty()) return 0;
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<long>(index), values.end());
  return values[index];
}

}  // namespace

int main(int argc, char** argv) {
  const int observers = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
  raise_descriptor_limit(static_cast<rlim_t>(observers) * 2 + 256);

  int room_to_bench[2], bench_to_room[2];
  if (pipe(room_to_bench) != 0 || pipe(bench_to_room) != 0) return 1;
  const pid_t room_pid = fork();
  if (room_pid == 0) {
    close(room_to_bench[0]);
    close(bench_to_room[1]);
    run_room(room_to_bench[1], bench_to_room[0]);
  }
  close(room_to_bench[1]);
  close(bench_to_room[0]);

  std::string line;
  for (char c; read(room_to_bench[0], &c, 1) == 1 && c != '\n';) line.push_back(c);
  const auto descriptor = nlohmann::json::parse(line, nullptr, false);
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

  asio::io_context io;
  std::vector<std::unique_ptr<Observer>> clients;
  clients.reserve(static_cast<std::size_t>(observers));
  for (int i = 0; i < observers; ++i) {
    auto client = std::make_unique<Observer>();
    client->ws = connect(io, port, observer_target);
    clients.push_back(std::move(client));
  }
  const ProcessUsage connected = usage_of(room_pid);

  std::vector<double> latencies_ms;
  latencies_ms.reserve(static_cast<std::size_t>(observers) * static_cast<std::size_t>(seconds) * 2 + 16);
  std::size_t delivered = 0;
  bool measuring = false;
  std::function<void(Observer&)> read_next = [&](Observer& client) {
    client.ws->async_read(client.buffer, [&, &client = client](beast::error_code ec, std::size_t) {
      if (ec) return;
      const std::string_view text(static_cast<const char*>(client.buffer.data().data()), client.buffer.size());
      const auto at = text.find("\"benchSentNs\":");
      if (at != std::string_view::npos) {
        const std::int64_t sent = std::strtoll(text.data() + at + 14, nullptr, 10);
        ++delivered;
        if (measuring) latencies_ms.push_back(static_cast<double>(monotonic_ns() - sent) / 1e6);
      }
      client.buffer.consume(client.buffer.size());
      read_next(client);
    });
  };
  for (auto& client : clients) read_next(*client);

  const std::string operator_device = uuid_text(random_uuid());
  asio::io_context operator_io;
  auto operator_socket = connect(operator_io, port, media_target);
  operator_socket->text(true);
  std::thread client_thread([&] { io.run(); });

  // Two warm-up snapshots, then the measured run.
  const int total = 2 + seconds * 2;
  ProcessUsage start_usage{};
  auto start_wall = std::chrono::steady_clock::now();
  for (int i = 0; i < total; ++i) {
    if (i == 2) {
      asio::post(io, [&] { measuring = true; });
      start_usage = usage_of(room_pid);
      start_wall = std::chrono::steady_clock::now();
    }
    operator_socket->write(asio::buffer(snapshot_text(session_id, operator_device, i)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the operator's pace, not a wait for an event
  }
  const ProcessUsage end_usage = usage_of(room_pid);
  const double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_wall).count();

  asio::post(io, [&] {
    for (auto& client : clients) beast::get_lowest_layer(*client->ws).close();
  });
  client_thread.join();
  close(bench_to_room[1]);
  waitpid(room_pid, nullptr, 0);

  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double cpu_percent = 100.0 * static_cast<double>(end_usage.cpu_ticks - start_usage.cpu_ticks) / ticks / wall_s;
  const double per_session_kib =
      static_cast<double>(end_usage.rss_kib - idle.rss_kib) / static_cast<double>(std::max(observers, 1));
  std::vector<double> sorted = latencies_ms;
  std::printf("observers               %d\n", observers);
  std::printf("snapshots measured      %d (%.0f bytes each)\n", total - 2,
              static_cast<double>(snapshot_text(session_id, operator_device, 0).size()));
  std::printf("deliveries measured     %zu of %zu expected\n", latencies_ms.size(),
              static_cast<std::size_t>(observers) * static_cast<std::size_t>(total - 2));
  std::printf("delivery latency p50    %.2f ms\n", percentile(sorted, 0.50));
  std::printf("delivery latency p99    %.2f ms\n", percentile(sorted, 0.99));
  std::printf("delivery latency max    %.2f ms\n", sorted.empty() ? 0.0 : *std::max_element(sorted.begin(), sorted.end()));
  std::printf("room CPU                %.1f %% of one core\n", cpu_percent);
  std::printf("room memory             %ld KiB idle, %ld KiB connected, %ld KiB after the run: %.1f KiB per session\n",
              idle.rss_kib, connected.rss_kib, end_usage.rss_kib, per_session_kib);
  return 0;
}
