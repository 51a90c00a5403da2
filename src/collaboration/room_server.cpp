#include <utility>  // Boost 1.74's awaitable.hpp needs std::exchange declared first.

#include "room_server.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>

#include "connection_caps.h"
#include "connection_ending.h"
#include "encoded_frames.h"
#include "gated_stream.h"
#include "handler_memory.h"
#include "io_thread_placement.h"
#include "lane_feed.h"
#include "request_router.h"
#include "routes.h"

namespace tavrelin::collaboration {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using beast::error_code;

namespace {

constexpr auto kRequestTimeout = std::chrono::seconds(30);
constexpr auto kHandshakeTimeout = std::chrono::seconds(30);
constexpr auto kIdleTimeout = std::chrono::seconds(60);
constexpr auto kShutdownGrace = std::chrono::seconds(1);
// How long a peer may take to answer the room's close.
constexpr auto kCloseGrace = std::chrono::seconds(2);
// How long a refused connection may take to send its request line.
constexpr auto kRefusalTimeout = std::chrono::seconds(2);
// The transport refuses messages beyond this; the room ignores any text over
// 32,768 bytes long before that.
constexpr std::size_t kMaxMessageBytes = 64 * 1024;
// A read buffer grown by one large frame is given back afterwards.
constexpr std::size_t kKeptReadBuffer = 8 * 1024;

namespace ssl = asio::ssl;
// A connection is plain TCP (the local room, or a relay behind a proxy that
// ends TLS) or TLS over TCP.
using PlainLayer = GatedStream;
using TlsLayer = beast::ssl_stream<beast::tcp_stream>;

// One accepted TCP connection; lives as long as its coroutine. Touched only
// on its own lane's thread. Its place under the connection caps is given
// back when it is destroyed.
template <class NextLayer>
struct Connection : std::enable_shared_from_this<Connection<NextLayer>> {
  using Stream = websocket::stream<NextLayer>;
  using std::enable_shared_from_this<Connection<NextLayer>>::shared_from_this;
  using std::enable_shared_from_this<Connection<NextLayer>>::weak_from_this;

  template <class... LayerArgs>
  Connection(std::shared_ptr<ConnectionCaps> caps_, std::string address_, std::chrono::milliseconds write_deadline_,
             LayerArgs&&... layer_args)
      : ws(std::forward<LayerArgs>(layer_args)...),
        write_timer(ws.get_executor()),
        close_timer(ws.get_executor()),
        caps(std::move(caps_)),
        address(std::move(address_)),
        write_deadline(write_deadline_) {}
  ~Connection() { caps->release(address); }

  // Ends the connection: a WebSocket session gets a "going away" close, a
  // plain HTTP connection is shut.
  void close_now() { close_with(websocket::close_code::going_away); }

  void close_with(websocket::close_code code) { close_connection(*this, code, kCloseGrace); }

  void drop() { drop_connection(*this); }

  // A write to this peer must finish within the deadline, or the peer is
  // dropped: a phone that stops reading cannot hold the room's memory.
  void arm_write_deadline() {
    write_timer.expires_after(write_deadline);
    write_timer.async_wait([weak = weak_from_this()](error_code ec) {
      if (ec) return;
      if (auto self = weak.lock()) self->drop();
    });
  }
  void disarm_write_deadline() { write_timer.cancel(); }

  Stream ws;
  asio::steady_timer write_timer;
  asio::steady_timer close_timer;
  std::shared_ptr<ConnectionCaps> caps;
  std::string address;
  std::chrono::milliseconds write_deadline;
  bool upgraded = false;
  bool closing = false;
  bool dropped = false;
};

// Every open connection, so that shutdown can end them and wait for them.
class ConnectionRegistry {
 public:
  using Closer = std::function<void()>;

  std::uint64_t add(Closer closer) {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::uint64_t id = next_id_++;
    if (closing_) {
      lock.unlock();
      closer();
      lock.lock();
    }
    closers_.emplace(id, std::move(closer));
    return id;
  }

  void remove(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    closers_.erase(id);
    if (closers_.empty()) idle_.notify_all();
  }

  void close_all() {
    std::vector<Closer> closers;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
      for (auto& [id, closer] : closers_) closers.push_back(closer);
    }
    for (auto& closer : closers) closer();
  }

  bool wait_until_empty(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, limit, [&] { return closers_.empty(); });
  }

  std::size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closers_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::map<std::uint64_t, Closer> closers_;
  std::uint64_t next_id_ = 0;
  bool closing_ = false;
};

// Removes a registry entry when the owning coroutine ends.
class Registration {
 public:
  Registration(std::shared_ptr<ConnectionRegistry> registry, ConnectionRegistry::Closer closer)
      : registry_(std::move(registry)), id_(registry_->add(std::move(closer))) {}
  ~Registration() { registry_->remove(id_); }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

 private:
  std::shared_ptr<ConnectionRegistry> registry_;
  std::uint64_t id_;
};

// Completion of a detached coroutine: failures end that task only.
void ignore_outcome(std::exception_ptr) {}

// Sends every text of the room to one peer, one write at a time, until the
// room closes its channel, the peer falls too far behind, the session stops
// it or a send fails. Runs only on its connection's I/O thread, fed by its
// lane; the shared text is written as it is, never copied per peer. Notices
// meant for this peer alone go first.
template <class NextLayer>
class Forwarder : public FeedReader, public std::enable_shared_from_this<Forwarder<NextLayer>> {
 public:
  static constexpr std::size_t kMaxDirect = 4;
  using std::enable_shared_from_this<Forwarder<NextLayer>>::shared_from_this;
  using std::enable_shared_from_this<Forwarder<NextLayer>>::weak_from_this;

  Forwarder(std::shared_ptr<Connection<NextLayer>> connection, const asio::any_io_executor& executor,
            std::shared_ptr<EncodedFrames> frames, std::shared_ptr<LaneFeed> feed, std::shared_ptr<RoomState> room)
      : connection_(std::move(connection)),
        frames_(std::move(frames)),
        feed_(std::move(feed)),
        room_(std::move(room)),
        capacity_(feed_->reader_capacity()),
        done_(executor, asio::steady_timer::time_point::max()) {}

  // Starts passing on the room's texts, from the next one published.
  void start() {
    ++room_->listening_sessions;
    listening_ = true;
    feed_->add(weak_from_this());
  }

  void deliver(const SharedText& text) override {
    if (finished_) return;
    if (pending_.size() >= capacity_) {
      // Too far behind: this peer loses its forwarding.
      lagged_ = true;
      pending_.clear();
    } else {
      pending_.push_back(text);
    }
    pump();
  }

  void room_closed() override {
    room_closed_ = true;
    pump();
  }

  void missed_texts() override {
    lagged_ = true;
    pending_.clear();
    pump();
  }

  // Starts the next write when none is under way; a peer too slow to keep up
  // is dropped at once, even while a write to it is stuck.
  void pump() {
    for (;;) {
      if (finished_) return;
      if (lagged_ || connection_->closing) {
        finish();
        return;
      }
      if (writing_) return;
      SharedText text;
      if (!direct_.empty()) {
        text = take_first(direct_);
      } else if (!pending_.empty()) {
        text = take_first(pending_);
      } else {
        // The room closed its channel (it ended or expired): its sessions
        // end with it once they have passed on what it held.
        if (room_closed_ && !cancelled_) connection_->close_now();
        if (room_closed_ || cancelled_) finish();
        return;
      }
      if constexpr (std::is_same_v<NextLayer, PlainLayer>) {
        // The frame encoded once for this thread's peers, written at once
        // when the socket takes it whole.
        if (!connection_->ws.is_open()) {
          finish();
          return;
        }
        const SharedText& frame = frames_->frame_for(text);
        std::size_t written = 0;
        switch (connection_->ws.next_layer().try_write(*frame, written)) {
          case GatedStream::Immediate::Written:
            if (close_after_ && text == close_after_) {
              end_for_revocation();
              return;
            }
            continue;
          case GatedStream::Immediate::Partly:
            begin_write(std::move(text));
            connection_->ws.next_layer().write_rest(
                frame, written, [self = shared_from_this()](error_code ec) { self->write_done(ec); });
            return;
          case GatedStream::Immediate::Failed:
            finish();
            return;
          case GatedStream::Immediate::NotNow:
            break;  // the WebSocket layer writes it once the socket is free
        }
      }
      begin_write(std::move(text));
      connection_->ws.async_write(asio::buffer(*in_flight_),
                                  with_handler_memory(write_memory_, [self = shared_from_this()](error_code ec, std::size_t) {
                                    self->write_done(ec);
                                  }));
      return;
    }
  }

  // A notice for this peer only; dropped when several are already waiting.
  void send_direct(SharedText text) {
    if (finished_ || direct_.size() >= kMaxDirect) return;
    direct_.push_back(std::move(text));
    pump();
  }

  // The device was revoked: pass on `notice`, then close the session. When
  // the notice has already gone out (or never will), close at once. The
  // lane has passed on every text published before this is called.
  void close_after(SharedText notice) {
    if (finished_) return;
    if (in_flight_ == notice || std::find(pending_.begin(), pending_.end(), notice) != pending_.end()) {
      close_after_ = std::move(notice);
      return;
    }
    end_for_revocation();
  }

  // Ends forwarding once the notices for this peer alone are out.
  void cancel() {
    cancelled_ = true;
    pending_.clear();
    pump();
  }

  // Completes once forwarding has ended.
  awaitable<void> ended() {
    if (finished_) co_return;
    error_code ec;
    co_await done_.async_wait(asio::redirect_error(use_awaitable, ec));
  }

 private:
  // The queues hold a few texts at most, so a vector (which allocates
  // nothing while empty) serves better than a deque.
  static SharedText take_first(std::vector<SharedText>& queue) {
    SharedText first = std::move(queue.front());
    queue.erase(queue.begin());
    return first;
  }

  void begin_write(SharedText text) {
    writing_ = true;
    in_flight_ = std::move(text);
    connection_->arm_write_deadline();
  }

  void write_done(error_code ec) {
    connection_->disarm_write_deadline();
    writing_ = false;
    const bool last = close_after_ && in_flight_ == close_after_;
    in_flight_.reset();
    if (ec) {
      finish();
      return;
    }
    if (last) {
      end_for_revocation();
      return;
    }
    pump();
  }

  void end_for_revocation() {
    finish();
    connection_->close_with(websocket::close_code::policy_error);
  }

  void finish() {
    if (finished_) return;
    finished_ = true;
    pending_.clear();
    if (listening_) --room_->listening_sessions;
    // A peer that lost its forwarding by lagging is disconnected too, so its
    // page shows it is offline instead of freezing while it looks connected.
    if (lagged_) connection_->drop();
    done_.cancel();
  }

  std::shared_ptr<Connection<NextLayer>> connection_;
  std::shared_ptr<EncodedFrames> frames_;
  std::shared_ptr<LaneFeed> feed_;
  std::shared_ptr<RoomState> room_;
  const std::size_t capacity_;
  asio::steady_timer done_;
  SharedText in_flight_;
  SharedText close_after_;
  std::vector<SharedText> pending_;
  std::vector<SharedText> direct_;
  HandlerMemory write_memory_;
  bool writing_ = false;
  bool finished_ = false;
  bool cancelled_ = false;
  bool lagged_ = false;
  bool room_closed_ = false;
  bool listening_ = false;
};

template <class NextLayer>
awaitable<void> run_socket_session(std::shared_ptr<Connection<NextLayer>> connection, std::shared_ptr<RoomState> room,
                                   std::shared_ptr<LaneFeeds> feeds, std::shared_ptr<EncodedFrames> frames,
                                   SocketAdmission admission, std::uint64_t session_id) {
  auto& ws = connection->ws;
  ws.text(true);
  error_code ec;

  // Late joiners first get the pending requests and messages, oldest first.
  // The texts are the room's own, shared; each write has a deadline.
  for (const SharedText& entry : room->replay_buffer.snapshot()) {
    connection->arm_write_deadline();
    co_await ws.async_write(asio::buffer(*entry), asio::redirect_error(use_awaitable, ec));
    connection->disarm_write_deadline();
    if (ec || connection->dropped) co_return;
  }

  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  auto feed = feeds->feed_for(std::shared_ptr<BroadcastChannel>(room, &room->events));
  auto forwarder = std::make_shared<Forwarder<NextLayer>>(connection, executor, std::move(frames), std::move(feed), room);
  std::weak_ptr<Forwarder<NextLayer>> weak_forwarder = forwarder;
  forwarder->start();

  FrameSession session(*room, std::move(admission.token), std::move(admission.role), session_id, connection->address);
  session.close_for_revocation = [executor, weak_forwarder](SharedText notice) {
    asio::post(executor, [weak_forwarder, notice = std::move(notice)]() mutable {
      if (auto alive = weak_forwarder.lock()) alive->close_after(std::move(notice));
    });
  };

  beast::flat_buffer buffer;
  std::optional<websocket::close_code> close_code;
  for (;;) {
    co_await ws.async_read(buffer, asio::redirect_error(use_awaitable, ec));
    if (ec) break;
    const std::string_view text(static_cast<const char*>(buffer.data().data()), buffer.size());
    const FrameVerdict verdict = process_frame(*room, session, text, ws.got_text());
    const std::size_t size = buffer.size();
    buffer.consume(buffer.size());
    if (buffer.capacity() > kKeptReadBuffer) buffer.shrink_to_fit();
    if (verdict == FrameVerdict::TooLarge) {
      forwarder->send_direct(std::make_shared<const std::string>(too_large_notice(*room, size)));
    } else if (verdict == FrameVerdict::SenderRevoked || verdict == FrameVerdict::Flooding) {
      close_code = websocket::close_code::policy_error;
      break;
    }
  }

  end_frame_session(*room, session);
  forwarder->cancel();
  if (!connection->closing) {
    if (close_code) {
      connection->close_with(*close_code);
    } else {
      connection->closing = true;
      beast::get_lowest_layer(ws).close();
    }
  }
  co_await forwarder->ended();
}

http::response<http::string_body> to_response(const HttpAnswer& answer, unsigned version, bool keep_alive) {
  http::response<http::string_body> response{static_cast<http::status>(answer.status), version};
  response.set(http::field::server, "Tavrelin");
  if (!answer.content_type.empty()) response.set(http::field::content_type, answer.content_type);
  for (const auto& [name, value] : answer.headers) response.set(name, value);
  response.body() = answer.body;
  response.keep_alive(keep_alive);
  response.prepare_payload();
  return response;
}

// Routed work that may wait, run on the blocking pool; its answer is handed
// back to the connection's own thread, which waits on `done`.
struct DeferredAnswer {
  explicit DeferredAnswer(const asio::any_io_executor& executor)
      : done(executor, asio::steady_timer::time_point::max()) {}
  asio::steady_timer done;
  HttpAnswer answer;
};

HttpAnswer run_guarded(const std::function<HttpAnswer()>& work) {
  try {
    return work();
  } catch (...) {
    return HttpAnswer{500, "text/plain; charset=utf-8", "Internal Server Error", {}};
  }
}

// Starts `work` on the pool; the state's timer is cancelled, on its own
// thread, once the answer is in.
void start_deferred(asio::thread_pool& pool, const std::shared_ptr<DeferredAnswer>& state,
                    std::function<HttpAnswer()> work) {
  asio::post(pool, [state, work = std::move(work)] {
    state->answer = run_guarded(work);
    asio::post(state->done.get_executor(), [state] { state->done.cancel(); });
  });
}

template <class NextLayer>
awaitable<void> serve_connection(std::shared_ptr<Connection<NextLayer>> connection, std::shared_ptr<RequestRouter> router,
                                 std::shared_ptr<ConnectionRegistry> registry, std::shared_ptr<LaneFeeds> feeds,
                                 std::shared_ptr<EncodedFrames> frames,
                                 std::uint64_t session_id, asio::thread_pool* pool) {
  const asio::any_io_executor executor = connection->ws.get_executor();
  std::weak_ptr<Connection<NextLayer>> weak = connection;
  Registration registration(registry, [executor, weak] {
    asio::post(executor, [weak] {
      if (auto alive = weak.lock()) alive->close_now();
    });
  });

  auto& stream = connection->ws.next_layer();
  beast::flat_buffer buffer;
  error_code ec;
  if constexpr (std::is_same_v<NextLayer, TlsLayer>) {
    beast::get_lowest_layer(stream).expires_after(kRequestTimeout);
    co_await stream.async_handshake(ssl::stream_base::server, asio::redirect_error(use_awaitable, ec));
    if (ec) {
      connection->drop();
      co_return;
    }
  }
  while (!connection->closing) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(8 * 1024);
    parser.body_limit(4 * 1024);
    beast::get_lowest_layer(stream).expires_after(kRequestTimeout);
    co_await http::async_read(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
    if (ec) break;
    const auto& request = parser.get();
    const IncomingRequest incoming{
        std::string_view(request.method_string().data(), request.method_string().size()),
        std::string_view(request.target().data(), request.target().size()), websocket::is_upgrade(request),
        connection->address, [&request](std::string_view name) {
          const auto found = request.find(beast::string_view(name.data(), name.size()));
          return found == request.end() ? std::string() : std::string(found->value());
        },
        std::string_view(request.body())};
    RoutedRequest routed = router->route(incoming);
    if (routed.deferred && !pool) {
      routed.outcome = run_guarded(routed.deferred);
    } else if (routed.deferred) {
      auto deferred = std::make_shared<DeferredAnswer>(executor);
      start_deferred(*pool, deferred, std::move(routed.deferred));
      co_await deferred->done.async_wait(asio::redirect_error(use_awaitable, ec));
      routed.outcome = deferred->answer;
    }
    if (std::holds_alternative<SocketAdmission>(routed.outcome) && !routed.room)
      routed.outcome = HttpAnswer{404, "text/plain; charset=utf-8", "Not Found", {}};
    RouteOutcome& outcome = routed.outcome;
    if (const auto* answer = std::get_if<HttpAnswer>(&outcome)) {
      auto response = to_response(*answer, request.version(), request.keep_alive() && answer->status < 400);
      co_await http::async_write(stream, response, asio::redirect_error(use_awaitable, ec));
      if (ec || !response.keep_alive()) break;
      continue;
    }

    beast::get_lowest_layer(stream).expires_never();
    auto& ws = connection->ws;
    ws.set_option(websocket::stream_base::timeout{kHandshakeTimeout, kIdleTimeout, true});
    ws.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(http::field::server, "Tavrelin"); }));
    ws.read_message_max(kMaxMessageBytes);
    co_await ws.async_accept(request, asio::redirect_error(use_awaitable, ec));
    if (ec) break;
    connection->upgraded = true;
    co_await run_socket_session(connection, std::move(routed.room), std::move(feeds), std::move(frames),
                                std::get<SocketAdmission>(std::move(outcome)), session_id);
    co_return;
  }
  connection->drop();
}

// Answers a connection over the caps with a short 503 and closes it. The
// request is read first (briefly), so the answer is not lost to a reset.
awaitable<void> refuse_connection(tcp::socket socket, std::shared_ptr<std::atomic<std::size_t>> in_flight) {
  struct Release {
    std::shared_ptr<std::atomic<std::size_t>> count;
    ~Release() { --*count; }
  } release{in_flight};
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  error_code ec;
  http::request_parser<http::empty_body> parser;
  parser.header_limit(8 * 1024);
  stream.expires_after(kRefusalTimeout);
  co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
  if (!ec) {
    http::response<http::string_body> response{http::status::service_unavailable, parser.get().version()};
    response.set(http::field::server, "Tavrelin");
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.set(http::field::retry_after, "5");
    response.body() = "The Tavrelin room is full. Try again in a moment.";
    response.keep_alive(false);
    response.prepare_payload();
    stream.expires_after(kRefusalTimeout);
    co_await http::async_write(stream, response, asio::redirect_error(use_awaitable, ec));
  }
  stream.socket().shutdown(tcp::socket::shutdown_both, ec);
  stream.close();
}

}  // namespace

// One I/O thread with its own context. A connection lives on one lane for its
// whole life, so its handlers never run concurrently and need no strand.
struct Lane {
  Lane()
      : io(1),
        work(asio::make_work_guard(io)),
        wakes(std::make_shared<WakeBatch>(io)),
        feeds(std::make_shared<LaneFeeds>(wakes)),
        frames(std::make_shared<EncodedFrames>()) {}
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work;
  std::shared_ptr<WakeBatch> wakes;
  std::shared_ptr<LaneFeeds> feeds;       // used only on this lane's thread
  std::shared_ptr<EncodedFrames> frames;  // used only on this lane's thread
  std::thread thread;
};

struct RoomServer::Impl {
  Impl(unsigned thread_count, const RoomLimits& limits_, std::size_t total_cap, const ListenOptions& options_)
      : limits(limits_),
        options(options_),
        pool(options_.blocking_threads > 0 ? std::make_unique<asio::thread_pool>(options_.blocking_threads) : nullptr),
        caps(std::make_shared<ConnectionCaps>(total_cap, limits_.max_connections_per_address)),
        registry(std::make_shared<ConnectionRegistry>()),
        lanes(make_lanes(thread_count)),
        acceptor(lanes.front()->io) {}

  static std::vector<std::unique_ptr<Lane>> make_lanes(unsigned count) {
    std::vector<std::unique_ptr<Lane>> made;
    for (unsigned i = 0; i < count; ++i) made.push_back(std::make_unique<Lane>());
    return made;
  }

  awaitable<void> accept_loop(std::shared_ptr<RequestRouter> router) {
    error_code ec;
    asio::steady_timer pause(acceptor.get_executor());
    std::size_t next_lane = 0;
    std::uint64_t next_session = 1;
    for (;;) {
      Lane& lane = *lanes[next_lane];
      tcp::socket socket = co_await acceptor.async_accept(lane.io, asio::redirect_error(use_awaitable, ec));
      if (!acceptor.is_open() || ec == asio::error::operation_aborted) co_return;
      if (ec) {
        // Out of descriptors or a transient fault: breathe, then go on.
        pause.expires_after(std::chrono::milliseconds(50));
        co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
        continue;
      }
      next_lane = (next_lane + 1) % lanes.size();
      const auto remote = socket.remote_endpoint(ec);
      if (ec) continue;  // already gone
      std::string address = remote.address().to_string();
      if (caps->admit(address) != ConnectionCaps::Admission::Admitted) {
        // A TLS peer could not read a plain answer: it is simply closed.
        if (!options.tls && refusals->load() < limits.max_refusals_in_flight) {
          ++*refusals;
          const auto executor = socket.get_executor();
          asio::co_spawn(executor, refuse_connection(std::move(socket), refusals), ignore_outcome);
        }
        continue;  // otherwise the socket closes here
      }
      socket.set_option(tcp::no_delay(true), ec);
      if (options.tls) {
        auto connection = std::make_shared<Connection<TlsLayer>>(caps, std::move(address), limits.write_deadline,
                                                                 std::move(socket), *options.tls);
        const auto executor = connection->ws.get_executor();
        asio::co_spawn(executor,
                       serve_connection(std::move(connection), router, registry, lane.feeds, lane.frames, next_session++,
                                        pool.get()),
                       ignore_outcome);
      } else {
        auto connection =
            std::make_shared<Connection<PlainLayer>>(caps, std::move(address), limits.write_deadline, std::move(socket));
        const auto executor = connection->ws.get_executor();
        asio::co_spawn(executor,
                       serve_connection(std::move(connection), router, registry, lane.feeds, lane.frames, next_session++,
                                        pool.get()),
                       ignore_outcome);
      }
    }
  }

  const RoomLimits limits;
  const ListenOptions options;
  std::unique_ptr<asio::thread_pool> pool;
  std::shared_ptr<ConnectionCaps> caps;
  std::shared_ptr<std::atomic<std::size_t>> refusals = std::make_shared<std::atomic<std::size_t>>(0);
  std::shared_ptr<ConnectionRegistry> registry;
  std::vector<std::unique_ptr<Lane>> lanes;
  tcp::acceptor acceptor;  // on the first lane
  bool started = false;
  bool stopped = false;
};

namespace {
// The accept loop counts as one registered task, so that shutdown waits for it.
awaitable<void> run_accept_loop(RoomServer::Impl* impl, std::shared_ptr<ConnectionRegistry> registry,
                                std::shared_ptr<RequestRouter> router) {
  Registration registration(registry, [impl] {
    asio::post(impl->acceptor.get_executor(), [impl] {
      error_code ignored;
      impl->acceptor.close(ignored);
    });
  });
  co_await impl->accept_loop(std::move(router));
}
}  // namespace

unsigned RoomServer::io_threads() {
  // The cores this process may use (a container or a pinned launcher may
  // allow fewer than the machine has).
  const auto usable = static_cast<unsigned>(usable_cores().size());
  return std::clamp(usable > 0 ? usable : std::thread::hardware_concurrency(), 1u, 16u);
}

std::variant<std::unique_ptr<RoomServer>, std::string> RoomServer::listen(const RoomLimits& limits) {
  return listen(limits, ListenOptions{});
}

std::variant<std::unique_ptr<RoomServer>, std::string> RoomServer::listen(const RoomLimits& limits,
                                                                          const ListenOptions& options) {
  // The caps must fit the descriptors the process may open, with some kept
  // for everything else it does.
  std::size_t total_cap = limits.max_connections_total;
  if (const std::size_t descriptors = raise_descriptor_limit(); descriptors > 0) {
    const std::size_t usable = descriptors > limits.reserved_descriptors ? descriptors - limits.reserved_descriptors : 1;
    total_cap = std::min(total_cap, usable);
  }
  auto impl = std::make_unique<Impl>(options.io_threads > 0 ? options.io_threads : io_threads(), limits, total_cap,
                                     options);
  error_code ec;
  const auto address = asio::ip::make_address(options.address, ec);
  if (ec) return std::string("unable to start collaboration room: ") + ec.message();
  const tcp::endpoint wildcard(address, options.port);
  impl->acceptor.open(wildcard.protocol(), ec);
  if (!ec && options.port != 0) impl->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl->acceptor.bind(wildcard, ec);
  if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::string("unable to start collaboration room: ") + ec.message();
  impl->acceptor.local_endpoint(ec);
  if (ec) {
    error_code ignored;
    impl->acceptor.close(ignored);
    return std::string("unable to read collaboration address: ") + ec.message();
  }
  return std::unique_ptr<RoomServer>(new RoomServer(std::move(impl)));
}

RoomServer::RoomServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

RoomServer::~RoomServer() { shutdown(); }

std::uint16_t RoomServer::port() const {
  error_code ec;
  return impl_->acceptor.local_endpoint(ec).port();
}

void RoomServer::start(std::shared_ptr<RoomState> room) { start(single_room_router(std::move(room))); }

void RoomServer::start(std::shared_ptr<RequestRouter> router) {
  if (impl_->started || impl_->stopped) return;
  impl_->started = true;
  asio::co_spawn(impl_->acceptor.get_executor(), run_accept_loop(impl_.get(), impl_->registry, std::move(router)),
                 ignore_outcome);
  const std::vector<int> cores = usable_cores();
  const auto lanes = static_cast<unsigned>(impl_->lanes.size());
  for (unsigned index = 0; index < lanes; ++index) {
    Lane& lane = *impl_->lanes[index];
    lane.thread = std::thread([io = &lane.io, index, core = core_for_lane(cores, index, lanes)] {
      place_io_thread(index, core);
      // A failure inside one handler must not take the process down.
      for (;;) {
        try {
          io->run();
          return;
        } catch (...) {
        }
      }
    });
  }
}

void RoomServer::stop_accepting() {
  if (!impl_->started || impl_->stopped) {
    error_code ignored;
    impl_->acceptor.close(ignored);
    return;
  }
  auto closed = std::make_shared<std::promise<void>>();
  auto done = closed->get_future();
  auto* impl = impl_.get();
  asio::post(impl->acceptor.get_executor(), [impl, closed] {
    error_code ignored;
    impl->acceptor.close(ignored);
    closed->set_value();
  });
  done.wait_for(kShutdownGrace);
}

void RoomServer::shutdown() {
  if (impl_->stopped) return;
  impl_->stopped = true;
  if (impl_->started) {
    impl_->registry->close_all();
    impl_->registry->wait_until_empty(kShutdownGrace);
  }
  for (auto& lane : impl_->lanes) {
    lane->work.reset();
    lane->io.stop();
  }
  for (auto& lane : impl_->lanes) {
    if (lane->thread.joinable()) lane->thread.join();
    lane->wakes->close();
  }
  if (impl_->pool) impl_->pool->join();
  error_code ignored;
  impl_->acceptor.close(ignored);
}

std::size_t RoomServer::connection_cap() const { return impl_->caps->total_cap(); }

std::size_t RoomServer::open_connections() const {
  // The accept loop's own entry is not a connection.
  const std::size_t registered = impl_->registry->size();
  return impl_->started && !impl_->stopped && registered > 0 ? registered - 1 : 0;
}

}  // namespace tavrelin::collaboration
