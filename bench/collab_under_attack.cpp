// The room under attack from its own network while an event runs. At once:
//  - 1,000 idle sockets that never send a request or a frame (from
//    127.0.0.2 and 127.0.0.3, 500 each, so both stay within the per-address
//    cap and the room really holds all of them);
//  - a code guesser on 127.0.0.4 trying wrong room codes as fast as the room
//    answers;
//  - a flooder on 127.0.0.5 that knows the code and sends tiny frames on the
//    event lead's link as fast as it can, reconnecting whenever it is cut off;
// and the honest side: the operator sends a snapshot every second, 200 phones
// (on 127.0.0.1, as if behind one NAT) watch them, and an honest event-lead
// phone sends a team message every 2 s on the flooded link.
//
// Reports the phones' delivery latency (p50/p99/max), what they lost, how
// many of the event lead's messages got through, and what each attacker
// achieved. The room runs with its production limits.
//
// Usage: collab_under_attack [seconds=20] [phones=200] [idle=1000]

#include "room_bench.h"

#include <boost/beast/http.hpp>

#include <atomic>
#include <iostream>
#include <map>
#include <set>

#include "collaboration/collaboration_host.h"

using namespace tavrelin::bench;
using namespace tavrelin::collaboration;

namespace {

// Snapshots 0 to 3 are sent with the last argument of snapshot_text false, later ones with true.
// At the default 20 seconds that makes 24 sends, of which 20 count towards the expected
// deliveries.
constexpr int kWarmUpSnapshots = 4;
constexpr auto kOperatorPace = std::chrono::milliseconds(1000);

// Crosses the pipe to main as raw bytes, so it must stay trivially copyable: a string or vector
// member would send a pointer that means nothing in the other process.
struct AttackFigures {
  std::uint64_t idle_held = 0;
  std::uint64_t idle_refused = 0;
  std::uint64_t guesses = 0;
  std::uint64_t guesses_answered_401 = 0;
  std::uint64_t guesses_throttled_429 = 0;
  std::uint64_t flood_frames = 0;
  std::uint64_t flood_disconnects = 0;
};

// Status of a WebSocket upgrade attempt; 0 when nothing answered.
unsigned try_upgrade(asio::io_context& io, std::uint16_t port, const std::string& target, const std::string& from) {
  namespace http = beast::http;
  // Each attempt opens its own connection and waits for the answer, so one thread never has two
  // attempts in flight.
  beast::tcp_stream stream(io);
  beast::error_code ec;
  auto& socket = stream.socket();
  socket.open(tcp::v4(), ec);
  // Binding before connecting sets the source address the room sees; port 0 lets the kernel pick a
  // free port. Each step runs only if the one before succeeded, since the next call would
  // overwrite ec.
  if (!ec) socket.bind(tcp::endpoint(asio::ip::make_address(from), 0), ec);
  if (!ec) socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
  if (ec) return 0;
  http::request<http::empty_body> request{http::verb::get, target, 11};
  request.set(http::field::host, "127.0.0.1");
  request.set(http::field::connection, "Upgrade");
  request.set(http::field::upgrade, "websocket");
  request.set(http::field::sec_websocket_version, "13");
  // A fixed key is enough here: the function reads only the status and does not check the accept
  // header computed from the key.
  request.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  http::write(stream, request, ec);
  if (ec) return 0;
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(stream, buffer, response, ec);
  socket.close(ec);
  return response.result_int();
}

// The attackers' process: all three attacks on their own threads until the
// parent closes the pipe; then the figures go back.
[[noreturn]] void run_attackers(int to_parent, int from_parent, std::uint16_t port, const std::string& pastor_token,
                                const std::string& pin, const std::string& session_id, int idle_count) {
  std::atomic<bool> stop{false};
  // Shared with both threads without a lock: the guesser writes only the guess counters, the
  // flooder only the flood counters, and this thread only the idle ones. The whole struct is read
  // after both joins.
  AttackFigures figures;

  asio::io_context idle_io;
  std::vector<std::unique_ptr<tcp::socket>> idle;
  for (int i = 0; i < idle_count; ++i) {
    auto socket = std::make_unique<tcp::socket>(idle_io);
    beast::error_code ec;
    socket->open(tcp::v4(), ec);
    socket->bind(tcp::endpoint(asio::ip::make_address(i % 2 ? "127.0.0.3" : "127.0.0.2"), 0), ec);
    socket->connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    // Only sockets that connected are kept, so held plus refused can be lower than idle_count.
    // They stay open in this vector until the process exits.
    if (!ec) idle.push_back(std::move(socket));
  }

  std::string wrong = pin;
  // Changes the first digit so that the code keeps its length but can't match: 4821 becomes 5821,
  // and 9034 wraps to 0034. The pin must not be empty.
  wrong[0] = wrong[0] == '9' ? '0' : static_cast<char>(wrong[0] + 1);
  // There is no pause between attempts, so the room's own answering speed sets the rate. An
  // attempt that ends in a status other than 401 or 429 counts only in guesses, which can
  // therefore exceed the sum of the other two.
  std::thread guesser([&] {
    asio::io_context io;
    while (!stop) {
      const unsigned status = try_upgrade(io, port, "/ws/" + pastor_token + "?pin=" + wrong, "127.0.0.4");
      ++figures.guesses;
      if (status == 401) ++figures.guesses_answered_401;
      if (status == 429) ++figures.guesses_throttled_429;
    }
  });

  std::thread flooder([&] {
    asio::io_context io;
    // Made once outside the loop, so the flooder keeps the same device id across its reconnects.
    const std::string device = uuid_text(random_uuid());
    while (!stop) {
      std::unique_ptr<Stream> ws;
      try {
        ws = connect(io, port, "/ws/" + pastor_token + "?pin=" + pin, "127.0.0.5");
      } catch (...) {
        // Keeps a refused reconnect from turning into a busy loop. A failed connect is not counted
        // as a disconnect.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      ws->text(true);
      beast::error_code ec;
      while (!stop && !ec) {
        // Valid frames, so the room has to check each one in full.
        const Json heartbeat = {{"morvanta", "collaboration"},  {"protocolVersion", 1},
                                {"messageId", uuid_text(random_uuid())}, {"sessionId", session_id},
                                {"senderDeviceId", device},     {"sentAtMs", epoch_ms()},
                                {"payload", {{"type", "heartbeat"}}}};
        // The flooder never reads, so it notices being cut off only when a write fails. A
        // successful write means that the local socket took the frame, not that the room has
        // handled it.
        ws->write(asio::buffer(heartbeat.dump()), ec);
        if (!ec) ++figures.flood_frames;
      }
      // Leaving the loop because of stop, with no write error, is not a cut-off and is not
      // counted.
      if (ec) ++figures.flood_disconnects;
    }
  });

  // How many of the idle sockets the room still holds: reading a held one
  // would block; a refused one has been closed.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  for (auto& socket : idle) {
    beast::error_code ec;
    // Must come before the read, which would otherwise block for as long as the room keeps the
    // socket open and stays silent.
    socket->non_blocking(true, ec);
    char byte;
    socket->read_some(asio::buffer(&byte, 1), ec);
    // Only would_block counts as held; an end of stream, a reset or received data all count as
    // refused.
    if (ec == asio::error::would_block) ++figures.idle_held;
    else ++figures.idle_refused;
  }
  // Sent only after the idle count, with the guesser and flooder already running. Main waits for
  // this line before it starts the phones, so they connect to a room that is already loaded.
  if (!write_all(to_parent, "ready\n", 6)) std::_Exit(1);
  wait_for_close(from_parent);
  // The flag must be set before the joins, because both loops end only on it. The joins in turn
  // must precede the write of figures, which the threads are still changing until then.
  stop = true;
  guesser.join();
  flooder.join();
  write_all(to_parent, &figures, sizeof figures);
  std::_Exit(0);
}

// The phones' process: like the fan-out observers, plus the honest event
// lead, whose own messages come back to it when the room relays them.
[[noreturn]] void run_phones(int to_parent, int from_parent, std::uint16_t port, const std::string& observer_target,
                             const std::string& pastor_target, const std::string& session_id, int phones) {
  std::vector<std::unique_ptr<ObserverLane>> lanes;
  for (int t = 0; t < 2; ++t) {
    auto lane = std::make_unique<ObserverLane>();
    // The first lane takes the odd phone: 201 phones give 101 and 100.
    lane->connect_all(port, observer_target, phones / 2 + (t < phones % 2 ? 1 : 0));
    lanes.push_back(std::move(lane));
  }
  for (auto& lane : lanes) lane->run();

  std::atomic<bool> stop{false};
  // Plain integers suffice: the lead thread alone writes lead_sent, its reader alone writes
  // lead_relayed, and both threads are joined before the values are sent.
  std::uint64_t lead_sent = 0, lead_relayed = 0;
  std::thread lead([&] {
    asio::io_context io;
    auto ws = connect(io, port, pastor_target);
    ws->text(true);
    const std::string device = uuid_text(random_uuid());
    // Ids sent but not yet seen coming back. The sending loop inserts and the reader erases, both
    // under the mutex.
    std::set<std::string> waiting;
    std::mutex mutex;
    std::thread reader([&] {
      beast::flat_buffer buffer;
      beast::error_code ec;
      while (!ec) {
        ws->read(buffer, ec);
        if (ec) break;
        const auto text = beast::buffers_to_string(buffer.data());
        buffer.consume(buffer.size());
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = waiting.begin(); it != waiting.end(); ++it)
          if (text.find(*it) != std::string::npos) {
            // A received text credits at most one id, and erasing it keeps a repeated relay from
            // counting twice. The break must follow the erase, which invalidates the iterator.
            ++lead_relayed;
            waiting.erase(it);
            break;
          }
      }
    });
    auto next = std::chrono::steady_clock::now();
    while (!stop) {
      // This is the id the reader searches for. It sits in the inner message and is separate from
      // the envelope's messageId.
      const std::string id = uuid_text(random_uuid());
      const Json message = {
          {"morvanta", "collaboration"}, {"protocolVersion", 1}, {"messageId", uuid_text(random_uuid())},
          {"sessionId", session_id},     {"senderDeviceId", device}, {"sentAtMs", epoch_ms()},
          {"payload",
           {{"type", "operational-message"},
            {"message",
             {{"id", id}, {"sessionId", session_id}, {"programmeItemId", nullptr}, {"text", "Band ready"},
              {"urgent", false}, {"requiresAcknowledgement", false},
              {"sentBy", {{"deviceId", device}, {"displayName", "pastor"}, {"role", "pastor"}}},
              {"sentAtMs", epoch_ms()}}}}}};
      {
        std::lock_guard<std::mutex> lock(mutex);
        // Inserted before the write, because the relay can reach the reader before write returns;
        // an id added later could be missed and its message reported as not relayed.
        waiting.insert(id);
      }
      beast::error_code ec;
      ws->write(asio::buffer(message.dump()), ec);
      // A failed write ends the lead's sending for the rest of the run, without a reconnect. The
      // failed message is not in lead_sent.
      if (ec) break;
      ++lead_sent;
      next += std::chrono::seconds(2);
      // The deadline moves in fixed steps, so a slow write does not shift the later ones. A stop
      // is noticed only after this sleep, so joining the lead can take about two seconds.
      std::this_thread::sleep_until(next);  // the phone's pace
    }
    // Gives the relays of the last messages time to arrive before the link is cut.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    beast::error_code ec;
    // Makes the reader's blocked read fail, which ends its loop; otherwise the join below could
    // wait without end.
    beast::get_lowest_layer(*ws).socket().shutdown(tcp::socket::shutdown_both, ec);
    reader.join();
  });

  if (!write_all(to_parent, "ready\n", 6)) std::_Exit(1);
  wait_for_close(from_parent);
  stop = true;
  lead.join();
  std::uint64_t total = 0;
  for (auto& lane : lanes) {
    // The lane is stopped before its deliveries are counted, so the total matches the records
    // written below.
    lane->stop();
    total += lane->deliveries().size();
  }
  // The order is a contract with main, which reads sent, relayed and total, then that many
  // Delivery records, lane after lane.
  write_all(to_parent, &lead_sent, sizeof lead_sent);
  write_all(to_parent, &lead_relayed, sizeof lead_relayed);
  write_all(to_parent, &total, sizeof total);
  for (auto& lane : lanes) write_all(to_parent, lane->deliveries().data(), lane->deliveries().size() * sizeof(Delivery));
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 20);
  // At least two phones, so that each of the two lanes has one. Text that is no number becomes 0
  // in atoi and is raised to the minimum.
  const int phones = std::max(2, argc > 2 ? std::atoi(argv[2]) : 200);
  const int idle_count = std::max(0, argc > 3 ? std::atoi(argv[3]) : 1000);
  // Done before the first spawn, since child processes inherit the limit. The defaults ask for
  // (200 + 1000) * 2 + 256 = 2656 descriptors.
  raise_descriptor_limit(static_cast<rlim_t>(phones + idle_count) * 2 + 256);
  const std::string load_before = load_average();

  int from_room = -1, to_room = -1;
  const pid_t room_pid = spawn([](int up, int down) { run_room(up, down, RoomLimits{}); }, from_room, to_room);
  const RoomLinks room = RoomLinks::read_from(from_room);
  if (!room.ok) {
    std::cerr << "The room did not start.\n";
    return 1;
  }
  const std::uint16_t port = room.port;
  const std::string& session_id = room.session_id;
  const std::string& pin = room.pin;
  const std::string pastor_token = room.token("pastorUrl");

  int from_attackers = -1, to_attackers = -1;
  const pid_t attackers_pid = spawn(
      [&](int up, int down) {
        // A pipe reads as closed only when every copy of its write end is gone, so a child drops
        // the ends it inherited for other processes.
        close(from_room);
        close(to_room);
        run_attackers(up, down, port, pastor_token, pin, session_id, idle_count);
      },
      from_attackers, to_attackers);
  if (read_line(from_attackers) != "ready") {
    std::cerr << "The attackers did not start.\n";
    return 1;
  }
  int from_phones = -1, to_phones = -1;
  const pid_t phones_pid = spawn(
      [&](int up, int down) {
        close(from_room);
        close(to_room);
        close(from_attackers);
        close(to_attackers);
        run_phones(up, down, port, room.socket_target("observerUrl"), room.socket_target("pastorUrl"), session_id, phones);
      },
      from_phones, to_phones);
  if (read_line(from_phones) != "ready") {
    std::cerr << "The phones could not connect.\n";
    return 1;
  }

  asio::io_context operator_io;
  auto operator_socket = connect(operator_io, port, room.socket_target("mediaUrl"));
  operator_socket->text(true);
  const std::string operator_device = uuid_text(random_uuid());
  const int measured = seconds;
  // Taken before the warm-up, as is the wall clock, so the CPU figure covers the warm-up snapshots
  // too.
  const ProcessUsage room_start = usage_of(room_pid);
  const auto start_wall = std::chrono::steady_clock::now();
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < kWarmUpSnapshots + measured; ++i) {
    operator_socket->write(asio::buffer(snapshot_text(session_id, operator_device, i, i >= kWarmUpSnapshots)));
    next += kOperatorPace;
    // Also runs after the last snapshot, which leaves it up to a second to be delivered before the
    // phones are stopped.
    std::this_thread::sleep_until(next);  // the operator's pace
  }
  const ProcessUsage room_end = usage_of(room_pid);
  const double wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_wall).count();

  // Closing the pipe tells the phones to stop. The other load goes on until their results are in,
  // so it lasts through the whole measurement.
  close(to_phones);
  std::uint64_t lead_sent = 0, lead_relayed = 0, total = 0;
  std::vector<Delivery> deliveries;
  if (read_all(from_phones, &lead_sent, sizeof lead_sent) && read_all(from_phones, &lead_relayed, sizeof lead_relayed) &&
      read_all(from_phones, &total, sizeof total)) {
    deliveries.resize(total);
    // A short read drops all records, so that zeroed or partial ones can't enter the percentiles.
    if (!read_all(from_phones, deliveries.data(), total * sizeof(Delivery))) deliveries.clear();
  }
  // Waiting comes after reading: a child whose results overfill the pipe blocks in its write and
  // would never exit.
  waitpid(phones_pid, nullptr, 0);
  close(to_attackers);
  AttackFigures attack;
  read_all(from_attackers, &attack, sizeof attack);
  waitpid(attackers_pid, nullptr, 0);
  beast::get_lowest_layer(*operator_socket).close();
  close(to_room);
  waitpid(room_pid, nullptr, 0);

  std::vector<std::int64_t> latencies;
  std::map<std::int64_t, int> per_snapshot;
  for (const Delivery& delivery : deliveries) {
    // This is the time until a phone's thread has read the message, so it includes that thread's
    // wait for a core.
    latencies.push_back(delivery.latency_ns);
    ++per_snapshot[delivery.sent_ns];
  }
  const std::size_t expected = static_cast<std::size_t>(phones) * static_cast<std::size_t>(measured);
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  std::printf("honest phones           %d watching, 1 event lead on the flooded link\n", phones);
  std::printf("snapshots measured      %d after %d warm-up\n", measured, kWarmUpSnapshots);
  // The comparison guards the unsigned subtraction, which would wrap to a huge number if more
  // deliveries came than expected. With 4000 expected and 3990 received it prints 10 lost.
  std::printf("deliveries              %zu of %zu expected (%zu lost)\n", latencies.size(), expected,
              expected > latencies.size() ? expected - latencies.size() : 0);
  std::printf("delivery latency p50    %.2f ms\n", percentile_ms(latencies, 0.50));
  std::printf("delivery latency p99    %.2f ms\n", percentile_ms(latencies, 0.99));
  std::printf("delivery latency max    %.2f ms\n", percentile_ms(latencies, 1.0));
  std::printf("event lead's messages   %llu of %llu relayed\n", static_cast<unsigned long long>(lead_relayed),
              static_cast<unsigned long long>(lead_sent));
  std::printf("idle sockets            %llu held, %llu refused\n", static_cast<unsigned long long>(attack.idle_held),
              static_cast<unsigned long long>(attack.idle_refused));
  std::printf("code guesses            %llu tried: %llu checked (401), %llu throttled (429)\n",
              static_cast<unsigned long long>(attack.guesses), static_cast<unsigned long long>(attack.guesses_answered_401),
              static_cast<unsigned long long>(attack.guesses_throttled_429));
  std::printf("flood                   %llu frames written, cut off %llu times\n",
              static_cast<unsigned long long>(attack.flood_frames), static_cast<unsigned long long>(attack.flood_disconnects));
  // Ticks become seconds, then a share of the wall time: 600 ticks at 100 per second over 24 s
  // give 25 %. More than one busy core shows as over 100.
  std::printf("room CPU                %.1f %% of one core\n",
              100.0 * static_cast<double>(room_end.cpu_ticks - room_start.cpu_ticks) / ticks / wall_s);
  std::printf("room memory             %ld KiB\n", room_end.rss_kib);
  std::printf("load average            %s before, %s after\n", load_before.c_str(), load_average().c_str());
  return 0;
}
