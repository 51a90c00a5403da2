/*
 * Serves HTTP, WebSockets and OSC over UDP from one background thread running a single io_context.
 * listen() binds both sockets, queues the accept and OSC loops as coroutines, then starts the
 * thread. Each admitted TCP connection gets a serve() coroutine, which answers requests until one
 * turns it into a control socket (run_socket) or the page's socket (run_page). Actions from HTTP,
 * sockets and OSC meet in start_action(), which passes them to PageLink and brings the answer back
 * to the thread through Lifeline. The books of connections and open actions need no lock:
 * shutdown() joins the thread before clearing what is left.
 */
#include <utility>  // Boost 1.74's awaitable.hpp needs std::exchange declared first.

#include "control_listener.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "address_allowance.h"
#include "collaboration/connection_caps.h"
#include "collaboration/connection_ending.h"
#include "drop_log.h"
#include "http_routes.h"
#include "osc_packets.h"
#include "socket_messages.h"

namespace tavrelin::control {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using udp = asio::ip::udp;
using asio::awaitable;
using asio::use_awaitable;
using beast::error_code;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kRequestTimeout = std::chrono::seconds(30);
constexpr auto kHandshakeTimeout = std::chrono::seconds(15);
// A socket silent for this long is ended. Beast sends a ping halfway there, so a live but quiet
// peer stays connected.
constexpr auto kIdleTimeout = std::chrono::seconds(60);
constexpr auto kCloseGrace = std::chrono::seconds(2);
constexpr auto kDrainTime = std::chrono::seconds(1);
constexpr auto kShutdownGrace = std::chrono::seconds(1);
constexpr std::size_t kHeaderLimit = 8 * 1024;
// Enough for anything a controller would send in one go; a peer that
// keeps sending beyond it is simply cut off.
constexpr std::size_t kDrainBytes = 1024 * 1024;
// Results and the first state waiting for one socket; a controller that
// sends actions without reading their results is cut off beyond this.
constexpr std::size_t kMaxQueuedForSocket = 64;
constexpr const char* kKeyChanged = "The control key has changed.";
constexpr const char* kTextOnly = "Control messages must be text.";
constexpr const char* kPageReplaced = "The page has connected again.";

// co_spawn hands a coroutine's exception here. Dropping it means one failed connection ends alone
// instead of throwing out of io.run().
void ignore_outcome(std::exception_ptr) {}


// Posts to the listener's thread while the listener lives; afterwards
// nothing. The page's answers come from the UI thread through here.
class Lifeline {
 public:
  explicit Lifeline(asio::io_context& io) : io_(&io) {}
  template <typename Work>
  void post(Work&& work) {
    // Held across the post, so cut() cannot return, and the io_context cannot be destroyed,
    // between the test and the use. asio::post does not run the work inline, so the work cannot
    // meet this lock.
    std::lock_guard<std::mutex> lock(mutex_);
    if (io_) asio::post(*io_, std::forward<Work>(work));
  }
  void cut() {
    std::lock_guard<std::mutex> lock(mutex_);
    io_ = nullptr;
  }

 private:
  std::mutex mutex_;
  asio::io_context* io_;
};

http::response<http::string_body> to_response(const HttpAnswer& answer, unsigned version, bool keep_alive) {
  http::response<http::string_body> response{static_cast<http::status>(answer.status), version};
  response.set(http::field::server, "Tavrelin");
  if (!answer.content_type.empty()) response.set(http::field::content_type, answer.content_type);
  for (const auto& [name, value] : answer.headers) response.set(name, value);
  response.body() = answer.body;
  // Follows the version, because the Connection header needed for the same wish differs between
  // HTTP/1.0 and 1.1; prepare_payload() follows the body, whose size it turns into Content-Length.
  response.keep_alive(keep_alive);
  response.prepare_payload();
  return response;
}

HttpAnswer answer_for(const PageOutcome& outcome) {
  switch (outcome.kind) {
    case PageOutcome::Kind::Done:
      // outcome.text is spliced in unquoted, so it has to be JSON already: {"live":true} gives
      // {"ok":true,"state":{"live":true}}.
      return json_answer(200, "{\"ok\":true,\"state\":" + outcome.text + "}");
    case PageOutcome::Kind::Refused:
      return error_answer(409, outcome.text);
    case PageOutcome::Kind::Busy: {
      HttpAnswer answer = error_answer(503, outcome.text);
      answer.headers.emplace_back("Retry-After", "1");
      return answer;
    }
    case PageOutcome::Kind::NotReady:
    case PageOutcome::Kind::TimedOut:
      return error_answer(503, outcome.text);
  }
  return error_answer(503, kNoAnswer);
}

HttpAnswer too_many() {
  HttpAnswer answer = error_answer(429, kTooMany);
  answer.headers.emplace_back("Retry-After", "1");
  return answer;
}

// One accepted TCP connection: plain HTTP, then perhaps a WebSocket. Lives
// on the listener's one thread; its place under the caps is given back when
// it goes.
struct Connection : std::enable_shared_from_this<Connection> {
  // The caller must already have admitted the address to caps_, because the destructor gives one
  // place back without asking.
  Connection(tcp::socket socket, std::string address_, std::shared_ptr<collaboration::ConnectionCaps> caps_,
             std::chrono::milliseconds write_deadline_)
      : ws(std::move(socket)),
        write_timer(ws.get_executor()),
        close_timer(ws.get_executor()),
        address(std::move(address_)),
        caps(std::move(caps_)),
        write_deadline(write_deadline_) {}
  ~Connection() {
    if (subscription) subscription->cancel();
    caps->release(address);
  }

  void close_with(websocket::close_code code, const char* reason) {
    collaboration::close_connection(*this, websocket::close_reason(code, reason), kCloseGrace);
  }

  void drop() { collaboration::drop_connection(*this); }

  // A text for this socket alone (a result, or its first state).
  void send(std::string text) {
    if (closing) return;
    // Counts only waiting texts, since pump() takes a text out before writing it: 64 can wait
    // behind one in flight, and the next ends the connection.
    if (queued.size() >= kMaxQueuedForSocket) {
      drop();
      return;
    }
    queued.push_back(std::make_shared<const std::string>(std::move(text)));
    pump();
  }

  // Starts the next write when none is under way: this socket's own texts
  // first, then the state pushes in order. A socket too far behind the
  // pushes is cut off.
  void pump() {
    // A websocket stream allows one write at a time, so writing keeps a second from starting; the
    // finished write calls pump() again. Plain HTTP connections and the page's socket have no
    // subscription, so nothing is written for them here.
    if (closing || writing || !subscription) return;
    SharedText text;
    if (!queued.empty()) {
      text = std::move(queued.front());
      queued.pop_front();
    } else {
      switch (subscription->try_next(text)) {
        case Subscription::Next::Empty:
          return;
        case Subscription::Next::Ended:
          drop();
          return;
        case Subscription::Next::Text:
          break;
      }
    }
    writing = true;
    write_timer.expires_after(write_deadline);
    // Holds the connection weakly, so a waiting timer does not keep a finished connection and its
    // place under the caps.
    write_timer.async_wait([weak = weak_from_this()](error_code ec) {
      if (ec) return;
      if (auto self = weak.lock()) self->drop();
    });
    // The handler holds the connection and the text, since the buffer only points into the text
    // and both must last until the write is done.
    ws.async_write(asio::buffer(*text), [self = shared_from_this(), text](error_code ec, std::size_t) {
      self->write_timer.cancel();
      self->writing = false;
      if (ec) {
        self->drop();
        return;
      }
      self->pump();
    });
  }

  websocket::stream<beast::tcp_stream> ws;
  asio::steady_timer write_timer;
  asio::steady_timer close_timer;
  std::string address;
  std::shared_ptr<collaboration::ConnectionCaps> caps;
  std::chrono::milliseconds write_deadline;
  std::shared_ptr<Subscription> subscription;
  std::deque<SharedText> queued;
  // The peer is on this computer.
  bool loopback = false;
  bool upgraded = false;
  bool closing = false;
  bool dropped = false;
  bool writing = false;
};

}  // namespace

// The I/O context and what lives on it. Destroyed before the rest of the
// listener, so coroutines still parked in it can tidy up the listener's
// books as they go.
struct Runtime {
  // Declared first and so destroyed last: the acceptor and the UDP socket need it while they
  // close.
  asio::io_context io{1};
  asio::executor_work_guard<asio::io_context::executor_type> work{asio::make_work_guard(io)};
  tcp::acceptor acceptor{io};
  udp::socket osc{io};
};

struct ControlListener::Impl {
  Impl(const ListenerOptions& options_, std::shared_ptr<PageLink> link_, std::shared_ptr<const AccessKey> key_)
      : options(options_),
        link(std::move(link_)),
        key(std::move(key_)),
        runtime(std::make_unique<Runtime>()),
        io(runtime->io),
        acceptor(runtime->acceptor),
        osc(runtime->osc),
        lifeline(std::make_shared<Lifeline>(io)),
        caps(std::make_shared<collaboration::ConnectionCaps>(options_.limits.max_connections_total,
                                                             options_.limits.max_connections_per_address)),
        allowance(options_.limits.per_address, options_.limits.max_addresses),
        drops(options_.log) {}
  // shutdown() has to finish before the members go: it joins the thread and destroys runtime while
  // the books that the coroutines' clean-up touches still exist.
  ~Impl() { shutdown(); }

  // ---- actions --------------------------------------------------------

  // Sends `action` to the page; `finish` runs on this thread with the
  // outcome, also when the page does not answer in time.
  void start_action(const ControlAction& action, std::function<void(PageOutcome)> finish) {
    // One action on its way: whichever comes first, the page's answer or the timer, sets done and
    // takes finish; the other then finds done set and does nothing.
    struct Waiting {
      explicit Waiting(asio::io_context& io) : timer(io) {}
      asio::steady_timer timer;
      std::function<void(PageOutcome)> finish;
      std::optional<int> id;
      bool done = false;
    };
    auto waiting = std::make_shared<Waiting>(io);
    waiting->finish = std::move(finish);
    // Handlers here run on the listener's thread, which ends before the
    // listener goes; answers from other threads come through the lifeline.
    Impl* self = this;
    auto complete = [waiting, self](PageOutcome outcome) {
      if (waiting->done) return;
      waiting->done = true;
      waiting->timer.cancel();
      if (waiting->id) self->asked.erase(*waiting->id);
      auto finish = std::move(waiting->finish);
      finish(std::move(outcome));
    };
    // Whatever thread answers, the outcome is handled here.
    waiting->id = link->forward(action, [life = lifeline, complete](PageOutcome outcome) {
      // Posting, even when the answer comes on this thread, means complete() cannot run before
      // forward() has returned and the id is stored.
      life->post([complete, outcome = std::move(outcome)]() mutable { complete(std::move(outcome)); });
    });
    if (!waiting->id) return;
    asked.insert(*waiting->id);
    waiting->timer.expires_after(options.limits.page_answer_limit);
    waiting->timer.async_wait([waiting, self, complete](error_code ec) {
      // A timer that expired just before cancel() still reports success, so done is tested as
      // well.
      if (ec || waiting->done) return;
      self->link->abandon(*waiting->id);
      complete(PageOutcome{PageOutcome::Kind::TimedOut, kNoAnswer});
    });
  }

  // Turns the callback into something a coroutine can wait for: the timer is set never to expire
  // by itself, and the callback cancels it after storing the outcome, which wakes the wait.
  awaitable<PageOutcome> ask_page(const ControlAction& action) {
    struct Answer {
      explicit Answer(const asio::any_io_executor& executor) : ready(executor, asio::steady_timer::time_point::max()) {}
      asio::steady_timer ready;
      std::optional<PageOutcome> outcome;
    };
    auto answer = std::make_shared<Answer>(co_await asio::this_coro::executor);
    start_action(action, [answer](PageOutcome outcome) {
      answer->outcome = std::move(outcome);
      answer->ready.cancel();
    });
    error_code ec;
    while (!answer->outcome && !stopping) co_await answer->ready.async_wait(asio::redirect_error(use_awaitable, ec));
    if (!answer->outcome) co_return PageOutcome{PageOutcome::Kind::TimedOut, kNoAnswer};
    co_return std::move(*answer->outcome);
  }

  // ---- HTTP and WebSocket ---------------------------------------------

  bool key_matches(std::string_view presented) const { return key->matches(presented); }

  awaitable<void> write_answer(std::shared_ptr<Connection> connection, const HttpAnswer& answer, unsigned version,
                               bool keep_alive, error_code& ec) {
    auto response = to_response(answer, version, keep_alive);
    co_await http::async_write(connection->ws.next_layer(), response, asio::redirect_error(use_awaitable, ec));
  }

  // After an answer sent before the request was read to its end: stop
  // sending, take in what the peer still sends for a moment, then close, so
  // the peer reads the answer instead of a reset.
  awaitable<void> drain_and_close(std::shared_ptr<Connection> connection) {
    auto& stream = connection->ws.next_layer();
    error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream.expires_after(kDrainTime);
    std::array<char, 4096> sink{};
    std::size_t taken = 0;
    // Ends when the peer closes, at the one-second deadline, or once 1 MiB is taken in, whichever
    // comes first. The deadline covers the whole loop, not each read, so a slow trickle cannot
    // extend it.
    while (!ec && taken < kDrainBytes) {
      taken += co_await stream.async_read_some(asio::buffer(sink), asio::redirect_error(use_awaitable, ec));
    }
    connection->drop();
  }

  awaitable<void> serve(std::shared_ptr<Connection> connection) {
    const std::uint64_t id = next_connection++;
    connections.emplace(id, connection);
    // Erased by a destructor, so that it also happens on an exception or when the coroutine is
    // destroyed while suspended.
    struct Forget {
      Impl* impl;
      std::uint64_t id;
      ~Forget() { impl->connections.erase(id); }
    } forget{this, id};

    auto& stream = connection->ws.next_layer();
    // Kept across requests: bytes of a pipelined next request stay here for the next parser.
    beast::flat_buffer buffer;
    error_code ec;
    while (!connection->closing) {
      // A parser reads one message only, so each request needs a fresh one, with the limits set
      // again.
      http::request_parser<http::string_body> parser;
      parser.header_limit(kHeaderLimit);
      parser.body_limit(options.limits.max_body_bytes);
      // Covers everything up to the next round: a header that takes 25 seconds leaves 5 for the
      // body, and time spent waiting for the page counts too.
      stream.expires_after(kRequestTimeout);
      co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
      // A declared length over the limit is refused as the header is read.
      const bool too_large = ec == http::error::body_limit;
      if (ec && !too_large) break;
      const unsigned version = parser.get().version();
      if (const auto length = parser.content_length();
          too_large || (length && *length > options.limits.max_body_bytes)) {
        // The body is still unread, so the connection cannot be used for another request:
        // keep-alive is off and the rest is drained.
        co_await write_answer(connection, error_answer(413, kTooLarge), version, false, ec);
        co_await drain_and_close(connection);
        co_return;
      }
      // A client that sent this header may hold its body back until told to go on; without the
      // reply the read below could wait for nothing.
      if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
        http::response<http::empty_body> go_on{http::status::continue_, version};
        co_await http::async_write(stream, go_on, asio::redirect_error(use_awaitable, ec));
        if (ec) break;
      }
      co_await http::async_read(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
      // A chunked body has no declared length, so it is only found too large while it is read.
      if (ec == http::error::body_limit) {
        co_await write_answer(connection, error_answer(413, kTooLarge), version, false, ec);
        co_await drain_and_close(connection);
        co_return;
      }
      if (ec) break;
      const auto& request = parser.get();
      const bool keep_alive = request.keep_alive();

      // The views and the header lookup point into the parser, so incoming must not be used after
      // this round of the loop.
      const ControlRequest incoming{
          std::string_view(request.method_string().data(), request.method_string().size()),
          std::string_view(request.target().data(), request.target().size()), websocket::is_upgrade(request),
          [&request](std::string_view name) {
            const auto found = request.find(beast::string_view(name.data(), name.size()));
            return found == request.end() ? std::string() : std::string(found->value());
          },
          std::string_view(request.body())};
      // The app's own page is let in before the allowance, so no controller
      // on this computer can crowd it out; a wrong page key is counted.
      auto page_route = route_page_request(incoming, connection->loopback,
                                           [this](std::string_view k) { return link->page_key_matches(k); });
      if (page_route && std::holds_alternative<OpenPage>(*page_route)) {
        // Beast's websocket stream has its own timeouts, and a deadline left on the TCP stream
        // would cut the socket off 30 seconds after this round began.
        stream.expires_never();
        co_await run_page(connection, request);
        co_return;
      }
      if (!allowance.take(connection->address, Clock::now())) {
        co_await write_answer(connection, too_many(), version, keep_alive, ec);
        if (ec || !keep_alive) break;
        continue;
      }
      ControlRoute route = page_route ? ControlRoute(std::get<HttpAnswer>(std::move(*page_route)))
                                      : route_control_request(incoming, [this](std::string_view k) { return key_matches(k); });

      HttpAnswer answer;
      if (auto* direct = std::get_if<HttpAnswer>(&route)) {
        answer = std::move(*direct);
      } else if (std::holds_alternative<ReadState>(route)) {
        const SharedText state = link->latest_state();
        answer = state ? json_answer(200, *state) : error_answer(503, kStillStarting);
      } else if (auto* run = std::get_if<RunAction>(&route)) {
        // Holds back only this connection: the thread goes on serving others while the page is
        // awaited, and further pipelined requests wait their turn.
        answer = answer_for(co_await ask_page(run->action));
      } else {
        stream.expires_never();
        co_await run_socket(connection, request);
        co_return;
      }
      co_await write_answer(connection, answer, version, keep_alive, ec);
      if (ec || !keep_alive) break;
    }
    connection->drop();
  }

  // Completes the WebSocket handshake: pinged when quiet, messages up to
  // `max_message` bytes (a larger one is closed with 1009). Answers false,
  // with the connection dropped, when the handshake fails.
  awaitable<bool> accept_socket(std::shared_ptr<Connection> connection, const http::request<http::string_body>& request,
                                std::size_t max_message) {
    auto& ws = connection->ws;
    ws.set_option(websocket::stream_base::timeout{kHandshakeTimeout, kIdleTimeout, true});
    ws.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(http::field::server, "Tavrelin"); }));
    // Differs by caller: control sockets get max_body_bytes, while the page gets kMaxStateBytes
    // because it sends its whole state.
    ws.read_message_max(max_message);
    error_code ec;
    // The request has already been read by the HTTP parser, so it is passed in instead of being
    // read from the stream.
    co_await ws.async_accept(request, asio::redirect_error(use_awaitable, ec));
    if (ec) {
      connection->drop();
      co_return false;
    }
    connection->upgraded = true;
    co_return true;
  }

  awaitable<void> run_socket(std::shared_ptr<Connection> connection, const http::request<http::string_body>& request) {
    auto& ws = connection->ws;
    if (!co_await accept_socket(connection, request, options.limits.max_body_bytes)) co_return;
    error_code ec;
    // Only control sockets enter this set, so a key change closes them and leaves the page's
    // socket open.
    sockets.insert(connection.get());
    ++socket_count;
    // Runs while this frame still holds the connection, so the raw pointer leaves the set before
    // the object can go.
    struct Forget {
      Impl* impl;
      Connection* connection;
      ~Forget() {
        impl->sockets.erase(connection);
        --impl->socket_count;
      }
    } forget{this, connection.get()};

    std::weak_ptr<Connection> weak = connection;
    // The wake-up may come from another thread, so it only posts to this one. It holds the
    // connection weakly, so that the subscription does not keep its own owner alive.
    auto feed = link->subscribe([life = lifeline, weak] {
      life->post([weak] {
        if (auto alive = weak.lock()) alive->pump();
      });
    });
    connection->subscription = std::move(feed.subscription);
    // The current state goes into the queue, ahead of the later pushes, since pump() empties the
    // queue first.
    if (feed.current) connection->queued.push_back(feed.current);
    connection->pump();

    collaboration::FrameBudget budget(options.limits.per_socket, Clock::now());
    beast::flat_buffer buffer;
    while (!connection->closing) {
      co_await ws.async_read(buffer, asio::redirect_error(use_awaitable, ec));
      if (ec) break;
      const bool text = ws.got_text();
      std::string message = beast::buffers_to_string(buffer.data());
      buffer.consume(buffer.size());
      // A large message leaves its memory with the buffer; giving it back keeps quiet sockets from
      // holding on to it.
      if (buffer.capacity() > 16 * 1024) buffer.shrink_to_fit();

      const auto spent = budget.take(Clock::now());
      if (spent == collaboration::FrameBudget::Outcome::Exhausted) {
        connection->close_with(websocket::close_code::policy_error, kTooMany);
        break;
      }
      auto parsed = text ? parse_socket_command(message) : std::variant<SocketCommand, SocketProblem>(
                                                                SocketProblem{nullptr, kTextOnly});
      // Parsed before the limits are applied, so that a refusal can carry the id of the message it
      // answers. A binary message is not parsed and gets a null id.
      Json id = std::visit([](auto& m) { return m.id; }, parsed);
      // The address's allowance is tried only when the socket's own budget has room, so a frame
      // over the socket's budget costs the address nothing.
      if (spent == collaboration::FrameBudget::Outcome::Over || !allowance.take(connection->address, Clock::now())) {
        connection->send(result_refused(id, kTooMany));
        continue;
      }
      if (auto* problem = std::get_if<SocketProblem>(&parsed)) {
        connection->send(result_refused(id, problem->sentence));
        continue;
      }
      // The reader does not wait here, so several actions can be under way at once and results can
      // come back in another order; the id tells them apart.
      start_action(std::get<SocketCommand>(parsed).action, [weak, id](PageOutcome outcome) {
        auto alive = weak.lock();
        if (!alive) return;
        alive->send(outcome.kind == PageOutcome::Kind::Done ? result_done(id, outcome.text)
                                                             : result_refused(id, outcome.text));
      });
    }
    connection->subscription->cancel();
    if (!connection->closing) connection->drop();
  }

  // The main page's socket: every text it sends is its whole state. One
  // page at a time; a newer socket (the page reloaded or reconnected)
  // replaces the older one.
  awaitable<void> run_page(std::shared_ptr<Connection> connection, const http::request<http::string_body>& request) {
    auto& ws = connection->ws;
    if (!co_await accept_socket(connection, request, kMaxStateBytes)) co_return;
    error_code ec;
    // Done after the handshake, so a failed attempt does not cost the page it would have replaced.
    if (page_socket) page_socket->close_with(websocket::close_code::going_away, kPageReplaced);
    page_socket = connection.get();
    struct Forget {
      Impl* impl;
      Connection* connection;
      ~Forget() {
        // By now a newer page may have taken the place; only the current page clears it.
        if (impl->page_socket == connection) impl->page_socket = nullptr;
      }
    } forget{this, connection.get()};

    beast::flat_buffer buffer;
    while (!connection->closing) {
      co_await ws.async_read(buffer, asio::redirect_error(use_awaitable, ec));
      if (ec) break;
      if (!ws.got_text()) {
        connection->close_with(websocket::close_code::bad_payload, kTextOnly);
        break;
      }
      link->publish_state(beast::buffers_to_string(buffer.data()));
      buffer.consume(buffer.size());
    }
    if (!connection->closing) connection->drop();
  }

  awaitable<void> accept_loop() {
    error_code ec;
    asio::steady_timer pause(io);
    for (;;) {
      tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(use_awaitable, ec));
      if (!acceptor.is_open() || ec == asio::error::operation_aborted) co_return;
      if (ec) {
        // Out of descriptors or a passing fault: breathe, then go on.
        pause.expires_after(std::chrono::milliseconds(50));
        co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
        continue;
      }
      // Fails when the peer has already gone; the socket then closes as it leaves scope, and no
      // place under the caps has been taken.
      const auto remote = socket.remote_endpoint(ec);
      if (ec) continue;
      std::string address = remote.address().to_string();
      const bool loopback = is_loopback_address(address);
      // Over the caps: closed at once. A controller is a program that
      // retries; nobody waits on a page for this.
      if (caps->admit(address) != collaboration::ConnectionCaps::Admission::Admitted) continue;
      // Turns off Nagle's algorithm, so small results and pushes go out without waiting for
      // earlier ones to be acknowledged.
      socket.set_option(tcp::no_delay(true), ec);
      auto connection =
          std::make_shared<Connection>(std::move(socket), std::move(address), caps, options.limits.write_deadline);
      connection->loopback = loopback;
      asio::co_spawn(io, serve(std::move(connection)), ignore_outcome);
    }
  }

  // ---- OSC ------------------------------------------------------------

  awaitable<void> osc_loop() {
    // One byte more than allowed: with the default limit of 8192 the buffer holds 8193, so a
    // longer datagram cut to that size still shows as too large, while one of exactly 8192 passes.
    std::vector<char> packet(options.limits.max_body_bytes + 1);
    udp::endpoint from;
    error_code ec;
    for (;;) {
      const std::size_t size =
          co_await osc.async_receive_from(asio::buffer(packet), from, asio::redirect_error(use_awaitable, ec));
      if (!osc.is_open() || ec == asio::error::operation_aborted) co_return;
      if (ec) continue;
      const std::string address = from.address().to_string();
      // Charged before parsing and the key check, so bad messages use up the allowance too. It is
      // the same allowance that the address's HTTP requests and socket messages draw on.
      if (!allowance.take(address, Clock::now())) {
        drop_osc(address, "over the rate limit");
        continue;
      }
      if (size > options.limits.max_body_bytes) {
        drop_osc(address, "larger than 8 KiB");
        continue;
      }
      auto read = read_osc_packet(packet.data(), size);
      if (auto* drop = std::get_if<OscDrop>(&read)) {
        drop_osc(address, describe(*drop));
        continue;
      }
      auto& request = std::get<OscRequest>(read);
      if (!key_matches(request.key)) {
        drop_osc(address, "wrong key");
        continue;
      }
      ++osc_actions;
      // The sender gets no reply, so a failure shows only in the log. The verb is copied, because
      // request belongs to this round of the loop.
      start_action(request.action, [this, verb = request.action.verb](PageOutcome outcome) {
        if (outcome.kind != PageOutcome::Kind::Done) drops.note("OSC " + verb + " not done: " + outcome.text);
      });
    }
  }

  void drop_osc(const std::string& address, const std::string& reason) {
    ++osc_dropped;
    drops.note("OSC message from " + address + " dropped: " + reason);
  }

  // ---- life -----------------------------------------------------------

  void close_sockets() {
    // The caller is on another thread, while sockets belongs to the listener's thread, so the work
    // is posted.
    asio::post(io, [this] {
      // A copy is walked, so an entry that leaves the set during the loop does not break the
      // iteration.
      for (Connection* socket : std::set<Connection*>(sockets))
        socket->close_with(websocket::close_code::policy_error, kKeyChanged);
    });
  }

  void shutdown() {
    // Runs once: the host, ~ControlListener and ~Impl can all lead here, and later calls return at
    // once.
    if (stopped.exchange(true)) return;
    if (thread.joinable()) {
      // Shared, so the posted work still has a promise to set if the wait below runs out first.
      auto closed = std::make_shared<std::promise<void>>();
      auto done = closed->get_future();
      asio::post(io, [this, closed] {
        stopping = true;
        error_code ignored;
        acceptor.close(ignored);
        osc.close(ignored);
        for (const auto& [id, weak] : connections)
          if (auto connection = weak.lock()) connection->close_with(websocket::close_code::going_away, "Tavrelin is closing.");
        closed->set_value();
      });
      done.wait_for(kShutdownGrace);
      // Give the sockets a moment to say goodbye.
      const auto deadline = Clock::now() + kShutdownGrace;
      while (Clock::now() < deadline && caps->open() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      lifeline->cut();
      runtime->work.reset();
      // Ends run() even with sockets still open; their coroutines stay parked until runtime is
      // destroyed.
      io.stop();
      thread.join();
    } else {
      lifeline->cut();
    }
    // Requests the page has not answered are not waited for any more.
    for (const int id : asked) link->abandon(id);
    // After the join no other thread touches asked, so it is used here without a lock.
    asked.clear();
    // Whatever is still open closes now, with the work parked on it.
    runtime.reset();
  }

  const ListenerOptions options;
  std::shared_ptr<PageLink> link;
  std::shared_ptr<const AccessKey> key;
  // The three references below point into it and are dead once shutdown() has reset it.
  std::unique_ptr<Runtime> runtime;
  asio::io_context& io;
  tcp::acceptor& acceptor;
  udp::socket& osc;
  std::string osc_problem;
  std::uint16_t port = 0;
  std::shared_ptr<Lifeline> lifeline;
  std::shared_ptr<collaboration::ConnectionCaps> caps;
  std::thread thread;
  std::atomic<bool> stopped{false};
  bool stopping = false;

  // Touched on the listener's thread only.
  AddressAllowance allowance;
  DropLog drops;
  std::map<std::uint64_t, std::weak_ptr<Connection>> connections;
  std::set<Connection*> sockets;
  Connection* page_socket = nullptr;
  std::set<int> asked;
  std::uint64_t next_connection = 1;

  std::atomic<std::uint64_t> osc_actions{0};
  std::atomic<std::uint64_t> osc_dropped{0};
  std::atomic<std::size_t> socket_count{0};
};

bool is_loopback_address(std::string_view text) {
  error_code ec;
  const auto address = asio::ip::make_address(std::string(text), ec);
  if (ec) return false;
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).is_loopback();
  return address.is_loopback();
}

std::string port_problem(std::uint16_t port, int error_value) {
  const std::string number = std::to_string(port);
  if (error_value == EADDRINUSE) return "Port " + number + " is already in use.";
  if (error_value == EACCES) return "Tavrelin is not allowed to listen on port " + number + ".";
  if (error_value == EADDRNOTAVAIL) return "Tavrelin cannot listen on that address.";
  return "Tavrelin could not listen on port " + number + ".";
}

// Gives either a running listener or a sentence saying what went wrong. An early return destroys
// impl before its thread exists, which closes whatever was opened.
std::variant<std::unique_ptr<ControlListener>, std::string> ControlListener::listen(const ListenerOptions& options,
                                                                                    std::shared_ptr<PageLink> link,
                                                                                    std::shared_ptr<const AccessKey> key) {
  collaboration::raise_descriptor_limit();
  auto impl = std::make_unique<Impl>(options, std::move(link), std::move(key));
  error_code ec;
  const auto address = asio::ip::make_address(options.address, ec);
  if (ec) return std::string("Tavrelin cannot listen on that address.");
  const tcp::endpoint endpoint(address, options.port);
  impl->acceptor.open(endpoint.protocol(), ec);
  // On POSIX systems this lets a restarted listener bind while old connections on the port are
  // still in TIME_WAIT.
  if (!ec) impl->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl->acceptor.bind(endpoint, ec);
  if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return port_problem(options.port, ec.value());
  // With port 0 the system picks one, so the real number is asked for; OSC then uses the same.
  const std::uint16_t port = impl->acceptor.local_endpoint(ec).port();
  if (ec) return port_problem(options.port, ec.value());
  impl->port = port;

  // OSC on the UDP port of the same number. Without it HTTP still serves.
  const udp::endpoint osc_endpoint(address, port);
  impl->osc.open(osc_endpoint.protocol(), ec);
  if (!ec) impl->osc.bind(osc_endpoint, ec);
  if (ec) {
    error_code ignored;
    // Closed so that is_open() below is false and no OSC loop starts.
    impl->osc.close(ignored);
    impl->osc_problem = ec.value() == EADDRINUSE ? "OSC cannot listen: UDP port " + std::to_string(port) + " is already in use."
                                                 : "OSC cannot listen on UDP port " + std::to_string(port) + ".";
  }

  asio::co_spawn(impl->io, impl->accept_loop(), ignore_outcome);
  if (impl->osc.is_open()) asio::co_spawn(impl->io, impl->osc_loop(), ignore_outcome);
  impl->thread = std::thread([io = &impl->io] {
    // A failure inside one handler must not take the process down.
    for (;;) {
      try {
        // After a handler throws, run() can be called again without a restart. The work guard
        // keeps it from running dry, so a normal return means the listener is stopping.
        io->run();
        return;
      } catch (...) {
      }
    }
  });
  return std::unique_ptr<ControlListener>(new ControlListener(std::move(impl)));
}

ControlListener::ControlListener(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ControlListener::~ControlListener() { shutdown(); }

std::uint16_t ControlListener::port() const { return impl_->port; }

std::string ControlListener::osc_problem() const { return impl_->osc_problem; }

void ControlListener::close_sockets() {
  // After shutdown() the io_context is gone and must not be posted to.
  if (!impl_->stopped) impl_->close_sockets();
}

void ControlListener::shutdown() { impl_->shutdown(); }

// Each value is read by itself, so the four need not belong to the same moment. None of them lives
// in runtime, so this also works after shutdown().
ControlListener::Counters ControlListener::counters() const {
  Counters counters;
  counters.osc_actions = impl_->osc_actions.load();
  counters.osc_dropped = impl_->osc_dropped.load();
  counters.open_connections = impl_->caps->open();
  counters.open_sockets = impl_->socket_count.load();
  return counters;
}

}  // namespace tavrelin::control
