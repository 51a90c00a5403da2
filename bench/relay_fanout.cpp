// Fan-out load on the internet relay: R rooms of N observer sockets each on
// loopback; one operator socket per room (its media link) sends a snapshot
// to its room once a second. Reports the delivery latency (p50/p99 over
// every delivery), the relay's CPU use and its memory per session. Built on
// the room benchmarks' load generator (room_bench.h).
//
// Three processes, as in collab_fanout: the relay, the observers, and this
// one, which plays every room's operator and collects the figures. Room
// creation is allowed without an account service here; this measures the
// relaying.
//
// Usage: relay_fanout [rooms=1] [observers_per_room=1000] [seconds=20] [observer_threads=2]

#include "room_bench.h"

#include <iostream>

#include "relay_service.h"

using namespace tavrelin::bench;
using namespace tavrelin::collaboration;
namespace relay = tavrelin::relay;

namespace {

// Runs the benchmark from main: it forks the relay, reads the port and room links from it as one
// JSON line, then forks the observers with those links. Once the observers report "ready", main
// opens the operator sockets and sends paced snapshots, sampling the relay's usage between phases.
// Closing a child's control pipe is the stop signal, first for the observers, whose deliveries
// come back over their pipe, then for the relay. The printed figures come from those deliveries
// and usage samples.
constexpr int kWarmUpSnapshots = 4;
constexpr auto kOperatorPace = std::chrono::milliseconds(1000);

// Both targets are paths for the upgrade request, without host or port; media_target keeps any
// query its link had, observer_target does not.
struct BenchRoom {
  std::string id;
  std::string observer_target;
  std::string media_target;
};

std::string path_of(const std::string& url) {
  const auto slash = url.find('/', url.find("://") + 3);
  return url.substr(slash);
}

// The relay's process: starts the relay, creates the rooms, writes the port
// and each room's links, runs until the parent closes the pipe.
[[noreturn]] void run_relay(int to_parent, int from_parent, int rooms, std::size_t sessions) {
  {
    relay::RelayConfig config;
    config.listen_address = "127.0.0.1";
    config.port = 0;
    config.rooms.relay_name = "b1";
    config.rooms.max_rooms = static_cast<std::size_t>(rooms);
    // The limits are only ever raised. With the defaults, sessions is 1001, so at least 1065
    // connections are allowed.
    config.rooms.limits.max_connections_total = std::max<std::size_t>(config.rooms.limits.max_connections_total, sessions + 64);
    config.rooms.limits.max_connections_per_address =
        std::max<std::size_t>(config.rooms.limits.max_connections_per_address, sessions + 64);
    relay::RelayService service(config, system_clock(),
                                [](const std::string&, const std::string&) { return relay::CreationVerdict::Allowed; });
    Json answer = {{"port", service.port()}, {"rooms", Json::array()}};
    for (int i = 0; i < rooms; ++i) {
      const auto room = service.rooms()->create();
      const auto descriptor = relay::room_descriptor(*room, relay::SiteSettings{service.public_url()});
      std::string observer = path_of(descriptor["observerUrl"].get<std::string>());
      // Drops the query and turns the page link into its socket path: "/join/abc?x=1" becomes
      // "/ws/abc".
      observer = observer.substr(0, observer.find('?'));
      observer.replace(observer.find("/join/"), 6, "/ws/");
      answer["rooms"].push_back({{"id", room->session_id},
                                 {"observer", observer},
                                 {"media", path_of(descriptor["mediaSocketUrl"].get<std::string>())}});
    }
    // The parent reads up to the newline; dump() without indentation puts none inside the JSON.
    const std::string line = answer.dump() + "\n";
    if (!write_all(to_parent, line.data(), line.size())) std::_Exit(1);
    wait_for_close(from_parent);
    service.stop();
  }
  // _Exit runs no destructors, so the block above must end first for the service to be destroyed.
  std::_Exit(0);
}

[[noreturn]] void run_observers(int to_parent, int from_parent, std::uint16_t port, const std::vector<BenchRoom>& rooms,
                                int per_room, int threads) {
  std::vector<std::unique_ptr<ObserverLane>> lanes;
  for (int t = 0; t < threads; ++t) lanes.push_back(std::make_unique<ObserverLane>());
  std::size_t next = 0;
  // next runs on across rooms, so lanes differ by at most one socket: two lanes and two rooms of
  // three get 0,1,0 and then 1,0,1.
  for (const BenchRoom& room : rooms)
    for (int i = 0; i < per_room; ++i) lanes[next++ % lanes.size()]->add(port, room.observer_target, 1);
  // Only sockets already added are registered with epoll, so this must follow the last add().
  for (auto& lane : lanes) lane->begin_reading();
  serve_observers(to_parent, from_parent, lanes);
}

}  // namespace

int main(int argc, char** argv) {
  const int room_count = std::max(1, argc > 1 ? std::atoi(argv[1]) : 1);
  const int per_room = std::max(1, argc > 2 ? std::atoi(argv[2]) : 1000);
  const int seconds = std::max(1, argc > 3 ? std::atoi(argv[3]) : 20);
  // At most one thread per observer, so no lane is left without sockets.
  const int observer_threads = std::clamp(argc > 4 ? std::atoi(argv[4]) : 2, 1, room_count * per_room);
  const std::size_t sessions = static_cast<std::size_t>(room_count) * static_cast<std::size_t>(per_room + 1);
  // Must come before the forks, because the children inherit the limit.
  raise_descriptor_limit(static_cast<rlim_t>(sessions) * 2 + 256);
  const std::string load_before = load_average();

  int from_relay = -1, to_relay = -1;
  const pid_t relay_pid = spawn([&](int up, int down) { run_relay(up, down, room_count, sessions); }, from_relay, to_relay);
  // Without exceptions, a failed parse gives a discarded value, so an empty line from a relay that
  // died is caught by the check below.
  const Json started = Json::parse(read_line(from_relay), nullptr, false);
  if (!started.is_object() || !started.contains("port")) {
    std::cerr << "The relay did not start.\n";
    return 1;
  }
  const std::uint16_t port = started["port"];
  std::vector<BenchRoom> rooms;
  for (const auto& room : started["rooms"]) rooms.push_back({room["id"], room["observer"], room["media"]});

  // Taken with the rooms created but no sockets open, so the rooms' own memory stays out of the
  // figure per session.
  const ProcessUsage idle = usage_of(relay_pid);
  int from_observers = -1, to_observers = -1;
  const pid_t observers_pid = spawn(
      [&](int up, int down) {
        // The fork copied the parent's pipe ends. While a copy of to_relay stays open here, the
        // relay cannot see the parent close it.
        close(from_relay);
        close(to_relay);
        run_observers(up, down, port, rooms, per_room, observer_threads);
      },
      from_observers, to_observers);
  if (read_line(from_observers) != "ready") {
    std::cerr << "The observers could not connect.\n";
    return 1;
  }

  asio::io_context operator_io;
  std::vector<std::unique_ptr<Stream>> consoles;
  for (const BenchRoom& room : rooms) {
    consoles.push_back(connect(operator_io, port, room.media_target));
    consoles.back()->text(true);
  }
  const ProcessUsage connected = usage_of(relay_pid);
  const std::string operator_device = uuid_text(random_uuid());

  ProcessUsage relay_start{};
  auto start_wall = std::chrono::steady_clock::now();
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < kWarmUpSnapshots + seconds; ++i) {
    // Rounds 0 to 3 warm up; CPU and wall time start together just before round 4.
    if (i == kWarmUpSnapshots) {
      relay_start = usage_of(relay_pid);
      start_wall = std::chrono::steady_clock::now();
    }
    // The send instant is set inside snapshot_text, so serialising the text and the blocking write
    // count towards latency.
    for (std::size_t r = 0; r < rooms.size(); ++r)
      consoles[r]->write(asio::buffer(snapshot_text(rooms[r].id, operator_device, i, i >= kWarmUpSnapshots)));
    // Steps from the previous deadline, not from now, so sending time does not add up to drift.
    // The sleep after the last round also gives its deliveries a second to arrive.
    next += kOperatorPace;
    std::this_thread::sleep_until(next);  // the operators' pace, not a wait for an event
  }
  const ProcessUsage relay_end = usage_of(relay_pid);
  const double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_wall).count();

  // Must come before waitpid: the observers exit only after their control pipe closes and their
  // deliveries, which can overfill a pipe, are written.
  const std::vector<Delivery> deliveries = collect_deliveries(to_observers, from_observers);
  waitpid(observers_pid, nullptr, 0);
  for (auto& console : consoles) beast::get_lowest_layer(*console).close();
  close(to_relay);
  waitpid(relay_pid, nullptr, 0);

  std::vector<std::int64_t> latencies;
  latencies.reserve(deliveries.size());
  // Uses the time until the observer's thread had read the message, not the kernel's arrival
  // stamp.
  for (const Delivery& delivery : deliveries) latencies.push_back(delivery.latency_ns);
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  const double session_count = static_cast<double>(sessions);
  std::printf("rooms                   %d of %d observers (+1 operator socket each)\n", room_count, per_room);
  std::printf("snapshots measured      %d per room after %d warm-up\n", seconds, kWarmUpSnapshots);
  std::printf("deliveries measured     %zu of %zu expected\n", latencies.size(),
              static_cast<std::size_t>(room_count) * static_cast<std::size_t>(per_room) * static_cast<std::size_t>(seconds));
  // Picks index p * (n - 1), rounded down: for 20000 deliveries p99 is sorted index 19799, and 1.0
  // gives the maximum.
  std::printf("delivery latency p50    %.2f ms\n", percentile_ms(latencies, 0.50));
  std::printf("delivery latency p99    %.2f ms\n", percentile_ms(latencies, 0.99));
  std::printf("delivery latency max    %.2f ms\n", percentile_ms(latencies, 1.0));
  // At 100 ticks a second, 500 ticks over 20 s are 5 s of CPU, or 25 %. Several busy cores can
  // exceed 100 %.
  std::printf("relay CPU               %.1f %% of one core\n",
              100.0 * static_cast<double>(relay_end.cpu_ticks - relay_start.cpu_ticks) / ticks / wall_s);
  std::printf("relay memory            %ld KiB with empty rooms, %ld KiB connected, %ld KiB after the run\n",
              idle.rss_kib, connected.rss_kib, relay_end.rss_kib);
  std::printf("memory per session      %.1f KiB connected, %.1f KiB after the run\n",
              static_cast<double>(connected.rss_kib - idle.rss_kib) / session_count,
              static_cast<double>(relay_end.rss_kib - idle.rss_kib) / session_count);
  std::printf("load average            %s before, %s after\n", load_before.c_str(), load_average().c_str());
  return 0;
}
