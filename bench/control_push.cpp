// Remote control push latency: the page's state push (PageLink::publish_state,
// as the bridge calls it) → receipt by every controller's WebSocket, on the
// real listener over loopback.
//
//   build/bench/control_push [sockets=10] [pushes=600] [interval_ms=16]
//
// Prints p50, p95, p99 and the worst time over every (push, socket) pair.

#include <utility>  // Boost 1.74's awaitable.hpp needs std::exchange declared first.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "control/control_listener.h"

using namespace tavrelin::control;
using Clock = std::chrono::steady_clock;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

int main(int argc, char** argv) {
  const int sockets = argc > 1 ? std::atoi(argv[1]) : 10;
  const int pushes = argc > 2 ? std::atoi(argv[2]) : 600;
  const int interval_ms = argc > 3 ? std::atoi(argv[3]) : 16;

  auto link = std::make_shared<PageLink>();
  auto key = std::make_shared<AccessKey>();
  key->set(generate_key());
  link->set_page([](int, const std::string&, const std::string&) {});
  // Published before any controller connects, so revision 0 is the state each reader takes first
  // and leaves out of the figures.
  link->publish_state(R"({"revision":0})");
  auto listening = ControlListener::listen({}, link, key);
  // The result holds either a message saying why listening failed or the listener itself.
  if (auto* problem = std::get_if<std::string>(&listening)) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    return 1;
  }
  auto& listener = std::get<std::unique_ptr<ControlListener>>(listening);
  const auto port = listener->port();

  // Indexed by revision, which starts at 1, so slot 0 stays unused. It has its full size before
  // the readers start and never reallocates under them.
  std::vector<Clock::time_point> sent(pushes + 1);
  std::mutex results_mutex;
  std::vector<double> latencies_us;
  std::atomic<int> ready{0};
  std::vector<std::thread> readers;
  for (int s = 0; s < sockets; ++s) {
    readers.emplace_back([&] {
      boost::asio::io_context io;
      websocket::stream<beast::tcp_stream> ws(io);
      beast::get_lowest_layer(ws).connect({boost::asio::ip::make_address("127.0.0.1"), port});
      ws.set_option(websocket::stream_base::decorator(
          [&](websocket::request_type& request) { request.set("x-tavrelin-key", key->get()); }));
      ws.handshake("127.0.0.1", "/v1/events");
      beast::flat_buffer buffer;
      ws.read(buffer);  // the current state
      buffer.consume(buffer.size());
      // Counted only after the first state has arrived, so the pushes start once each socket is
      // known to be receiving.
      ++ready;
      std::vector<double> mine;
      // The loop ends by count, so it relies on one message arriving for each push.
      for (int received = 0; received < pushes; ++received) {
        ws.read(buffer);
        // Stamped before parsing, which keeps the JSON work out of the latency.
        const auto at = Clock::now();
        const auto message = nlohmann::json::parse(beast::buffers_to_string(buffer.data()));
        buffer.consume(buffer.size());
        const int revision = message["state"]["revision"];
        // The revision inside the message picks the send time, so the pairing does not depend on
        // counting messages.
        mine.push_back(std::chrono::duration<double, std::micro>(at - sent[revision]).count());
      }
      std::lock_guard<std::mutex> lock(results_mutex);
      // Each reader collects its own times and merges them once at the end, so the lock can't
      // disturb the measurement.
      latencies_us.insert(latencies_us.end(), mine.begin(), mine.end());
    });
  }
  while (ready.load() < sockets) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  // A state of the size the app pushes (about 1 KB).
  const std::string padding(700, 'x');
  for (int revision = 1; revision <= pushes; ++revision) {
    const std::string state = nlohmann::json{{"revision", revision}, {"padding", padding}}.dump();
    // Stamped after the state is serialised but before it is published: readers look this slot up
    // as soon as the message arrives.
    sent[revision] = Clock::now();
    link->publish_state(state);
    std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms));
  }
  // The joins come before shutdown so that the last pushes are still received; after them
  // latencies_us needs no lock.
  for (auto& reader : readers) reader.join();
  listener->shutdown();

  std::sort(latencies_us.begin(), latencies_us.end());
  // Takes the value at q times the count, rounded down and capped at the last index. With 10
  // sockets and 600 pushes there are 6000 values, and p50 is index 3000.
  const auto at = [&](double q) { return latencies_us[std::min(latencies_us.size() - 1, std::size_t(q * latencies_us.size()))]; };
  std::printf("control push: %d sockets, %d pushes every %d ms, %zu receipts\n", sockets, pushes, interval_ms,
              latencies_us.size());
  std::printf("  p50 %.0f us  p95 %.0f us  p99 %.0f us  max %.0f us\n", at(0.50), at(0.95), at(0.99),
              latencies_us.back());
  return 0;
}
