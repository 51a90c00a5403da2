// Fan-out load on a local room: one operator socket sends a snapshot once a
// second to a room with N observer sockets on loopback. Reports the delivery
// latency (p50/p99 over every delivery, and the time until the last observer
// of a snapshot has it), the room's CPU use and its memory per session.
// Delivery is timed twice: until the whole message is in the observer's
// socket (the kernel's receive stamp, what a phone on its own device gets)
// and until the observers' threads have read it (which adds their wait for a
// core on this machine).
//
// Three processes, so that neither side starves the other unseen and each
// one's CPU time can be read apart: the room, the observers (spread over a
// few threads, each reading its sockets through epoll), and this one, which plays the
// operator at a steady pace and collects the figures. Times are taken from
// the monotonic clock, which all processes on the machine share. The first
// snapshots warm the room up and are not measured. The load average is
// printed before and after: the machine may be shared.
//
// After the numbers, "floor" replaces the room with a server that does only
// the kernel's part of a fan-out (floor_server.h): the same observers then
// measure the floor this machine sets for any server. "apart" has the
// observers read each snapshot only once its fan-out has passed, so they
// stay off the cores while the room sends, as phones on their own devices
// do; the delivery figures still come from the kernel's stamps.
//
// Usage: collab_fanout [observers=1000] [seconds=20] [observer_threads=2] [room|floor] [apart]

#include "floor_server.h"
#include "room_bench.h"

#include <iostream>
#include <map>

#include "collaboration/collaboration_host.h"
#include "collaboration/room_server.h"

using namespace tavrelin::bench;
using namespace tavrelin::collaboration;

namespace {

constexpr int kWarmUpSnapshots = 4;
constexpr auto kOperatorPace = std::chrono::milliseconds(1000);
// Long enough for a fan-out to 5,000 to have passed before the observers read.
constexpr auto kReadDelayApart = std::chrono::milliseconds(100);

// The observers' process: connects, says "ready", records deliveries until
// the parent closes the control pipe, then sends every delivery back.
[[noreturn]] void run_observers(int to_parent, int from_parent, std::uint16_t port, const std::string& target,
                                int observers, int threads, std::chrono::milliseconds read_delay) {
  std::vector<std::unique_ptr<ObserverLane>> lanes;
  for (int t = 0; t < threads; ++t) {
    auto lane = std::make_unique<ObserverLane>(read_delay);
    lane->connect_all(port, target, observers / threads + (t < observers % threads ? 1 : 0));
    lanes.push_back(std::move(lane));
  }
  serve_observers(to_parent, from_parent, lanes);
}

}  // namespace

int main(int argc, char** argv) {
  const int observers = std::max(1, argc > 1 ? std::atoi(argv[1]) : 1000);
  const int seconds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 20);
  const int observer_threads = std::clamp(argc > 3 ? std::atoi(argv[3]) : 2, 1, observers);
  bool floor = false;
  std::chrono::milliseconds read_delay{0};
  for (int i = 4; i < argc; ++i) {
    if (std::string(argv[i]) == "floor") floor = true;
    if (std::string(argv[i]) == "apart") read_delay = kReadDelayApart;
  }
  raise_descriptor_limit(static_cast<rlim_t>(observers) * 2 + 256);
  const std::string load_before = load_average();

  int from_room = -1, to_room = -1;
  // The production caps, raised only as far as this many observers on
  // loopback need.
  RoomLimits limits;
  limits.max_connections_total = std::max<std::size_t>(limits.max_connections_total, observers + 64);
  limits.max_connections_per_address = std::max<std::size_t>(limits.max_connections_per_address, observers + 64);
  const pid_t room_pid = spawn(
      [&](int up, int down) {
        if (floor) run_floor_server(up, down);
        run_room(up, down, limits);
      },
      from_room, to_room);
  const RoomLinks room = RoomLinks::read_from(from_room);
  if (!room.ok) {
    std::cerr << "The room did not start.\n";
    return 1;
  }
  const std::uint16_t port = room.port;
  const std::string& session_id = room.session_id;
  const std::string observer_target = room.socket_target("observerUrl");
  const std::string media_target = room.socket_target("mediaUrl");

  const ProcessUsage idle = usage_of(room_pid);
  int from_observers = -1, to_observers = -1;
  const pid_t observers_pid = spawn(
      [&](int up, int down) {
        close(from_room);
        close(to_room);
        run_observers(up, down, port, observer_target, observers, observer_threads, read_delay);
      },
      from_observers, to_observers);
  if (read_line(from_observers) != "ready") {
    std::cerr << "The observers could not connect.\n";
    return 1;
  }
  const ProcessUsage connected = usage_of(room_pid);

  asio::io_context operator_io;
  std::unique_ptr<Stream> operator_socket;
  if (!floor) {
    operator_socket = connect(operator_io, port, media_target);
    operator_socket->text(true);
  }
  const std::string operator_device = uuid_text(random_uuid());

  const int measured = seconds;
  ProcessUsage room_start{}, observers_start{};
  auto start_wall = std::chrono::steady_clock::now();
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < kWarmUpSnapshots + measured; ++i) {
    if (i == kWarmUpSnapshots) {
      room_start = usage_of(room_pid);
      observers_start = usage_of(observers_pid);
      start_wall = std::chrono::steady_clock::now();
    }
    const std::string snapshot = snapshot_text(session_id, operator_device, i, i >= kWarmUpSnapshots);
    if (floor)
      send_to_floor(to_room, snapshot);
    else
      operator_socket->write(asio::buffer(snapshot));
    next += kOperatorPace;
    std::this_thread::sleep_until(next);  // the operator's pace, not a wait for an event
  }
  const ProcessUsage room_end = usage_of(room_pid);
  const ProcessUsage observers_end = usage_of(observers_pid);
  const double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_wall).count();

  const std::vector<Delivery> deliveries = collect_deliveries(to_observers, from_observers);
  waitpid(observers_pid, nullptr, 0);
  if (operator_socket) beast::get_lowest_layer(*operator_socket).close();
  close(to_room);
  waitpid(room_pid, nullptr, 0);

  // Each figure over every delivery, and per snapshot until its last observer.
  struct Figures {
    std::vector<std::int64_t> all, first, last;
  };
  const auto figures_of = [&](std::int64_t Delivery::*latency) {
    Figures figures;
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> span_by_snapshot;  // first, last
    figures.all.reserve(deliveries.size());
    for (const Delivery& delivery : deliveries) {
      figures.all.push_back(delivery.*latency);
      auto [at, fresh] = span_by_snapshot.try_emplace(delivery.sent_ns, delivery.*latency, delivery.*latency);
      if (fresh) continue;
      at->second.first = std::min(at->second.first, delivery.*latency);
      at->second.second = std::max(at->second.second, delivery.*latency);
    }
    for (const auto& [sent, span] : span_by_snapshot) {
      figures.first.push_back(span.first);
      figures.last.push_back(span.second);
    }
    return figures;
  };
  const Figures arrived = figures_of(&Delivery::arrived_ns);
  const Figures read = figures_of(&Delivery::latency_ns);

  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const auto cpu_percent = [&](const ProcessUsage& from, const ProcessUsage& to) {
    return 100.0 * static_cast<double>(to.cpu_ticks - from.cpu_ticks) / ticks / wall_s;
  };
  std::printf("observers               %d, on %d threads in their own process\n", observers, observer_threads);
  std::printf("%-24s%u (machine has %u cores)\n", floor ? "floor threads" : "room threads",
              RoomServer::io_threads(), std::thread::hardware_concurrency());
  std::printf("snapshots measured      %d after %d warm-up (%zu bytes each)\n", measured, kWarmUpSnapshots,
              snapshot_text(session_id, operator_device, 0, true).size());
  std::printf("deliveries measured     %zu of %zu expected\n", deliveries.size(),
              static_cast<std::size_t>(observers) * static_cast<std::size_t>(measured));
  std::printf("delivered p50/p99/max   %.2f / %.2f / %.2f ms (whole message in the observer's socket)\n",
              percentile_ms(arrived.all, 0.50), percentile_ms(arrived.all, 0.99), percentile_ms(arrived.all, 1.0));
  std::printf("first observer p50/p99  %.2f / %.2f ms (per snapshot, until the first observer's socket has it)\n",
              percentile_ms(arrived.first, 0.50), percentile_ms(arrived.first, 0.99));
  std::printf("last observer p50/p99   %.2f / %.2f ms (per snapshot, until every observer's socket has it)\n",
              percentile_ms(arrived.last, 0.50), percentile_ms(arrived.last, 0.99));
  std::printf("read p50/p99/max        %.2f / %.2f / %.2f ms (read whole by the observers' threads, which share\n"
              "                        this machine's cores with the room)\n",
              percentile_ms(read.all, 0.50), percentile_ms(read.all, 0.99), percentile_ms(read.all, 1.0));
  std::printf("last read p50/p99       %.2f / %.2f ms\n", percentile_ms(read.last, 0.50), percentile_ms(read.last, 0.99));
  std::printf("room CPU                %.1f %% of one core\n", cpu_percent(room_start, room_end));
  std::printf("observers' CPU          %.1f %% of one core\n", cpu_percent(observers_start, observers_end));
  std::printf("room memory             %ld KiB idle, %ld KiB connected, %ld KiB after the run\n", idle.rss_kib,
              connected.rss_kib, room_end.rss_kib);
  std::printf("memory per observer     %.1f KiB idle (connected - empty room), %.1f KiB after the run\n",
              static_cast<double>(connected.rss_kib - idle.rss_kib) / static_cast<double>(observers),
              static_cast<double>(room_end.rss_kib - idle.rss_kib) / static_cast<double>(observers));
  std::printf("load average            %s before, %s after\n", load_before.c_str(), load_average().c_str());
  return 0;
}
