#pragma once
// The TCP stream under a room's WebSocket session. Besides the WebSocket
// layer's own writes it carries frames that were encoded once for every peer
// and are written as they are, straight from the I/O thread: a send that
// completes at once needs no asynchronous operation, no timer and no
// completion handler.
//
// Frames must never interleave on the wire, so one rule holds: an encoded
// frame is written only while the layer has no write under way, and while
// the rest of a partly written frame is still going out, the layer's own
// writes (pongs, pings, the close) wait until it has.

#include <utility>  // Boost 1.74's awaitable.hpp needs std::exchange declared first.

#include <sys/socket.h>

#include <cerrno>
#include <cstddef>
#include <vector>
#include <memory>
#include <string>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include "broadcast.h"

namespace tavrelin::collaboration {

class GatedStream : public boost::beast::tcp_stream {
  using Base = boost::beast::tcp_stream;
#ifdef MSG_NOSIGNAL
  static constexpr int kSendFlags = MSG_NOSIGNAL | MSG_DONTWAIT;
#else
  // macOS has no MSG_NOSIGNAL; the socket layer sets SO_NOSIGPIPE there.
  static constexpr int kSendFlags = MSG_DONTWAIT;
#endif

 public:
  using Base::Base;

  enum class Immediate {
    Written,  // every byte is out
    Partly,   // some went; write_rest must send the others before anything else
    NotNow,   // nothing went: another write is under way or the socket is full
    Failed,   // the connection is broken
  };

  // Writes `bytes` without waiting, if nothing else is being written.
  Immediate try_write(const std::string& bytes, std::size_t& written) {
    written = 0;
    if (state_->layer_writes > 0 || state_->rest_under_way) return Immediate::NotNow;
    if (!socket().is_open()) return Immediate::Failed;
    for (;;) {
      const ssize_t sent = ::send(socket().native_handle(), bytes.data(), bytes.size(), kSendFlags);
      if (sent >= 0) {
        written = static_cast<std::size_t>(sent);
        if (written == bytes.size()) return Immediate::Written;
        return written == 0 ? Immediate::NotNow : Immediate::Partly;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return Immediate::NotNow;
      return Immediate::Failed;
    }
  }

  // Sends what try_write left of `frame` (from `offset`); the layer's writes
  // wait meanwhile. `handler(error_code)` runs once it is all out or failed.
  template <class Handler>
  void write_rest(SharedText frame, std::size_t offset, Handler handler) {
    state_->rest_under_way = true;
    const auto rest = boost::asio::buffer(frame->data() + offset, frame->size() - offset);
    boost::asio::async_write(static_cast<Base&>(*this), rest,
                             [this, state = state_, frame = std::move(frame), handler = std::move(handler)](
                                 boost::beast::error_code ec, std::size_t) mutable {
                               state->rest_under_way = false;
                               // The handler keeps the session (and this stream) alive.
                               // Oldest first; each is started once (a vector: an
                               // empty deque would cost every session a block).
                               auto waiting = std::move(state->waiting);
                               state->waiting.clear();
                               for (auto& next : waiting) next->start(*this);
                               handler(ec);
                             });
  }

  // The WebSocket and HTTP layers write through here.
  template <class ConstBufferSequence, class WriteToken>
  auto async_write_some(const ConstBufferSequence& buffers, WriteToken&& token) {
    return boost::asio::async_initiate<WriteToken, void(boost::beast::error_code, std::size_t)>(
        [this](auto&& handler, const ConstBufferSequence& data) {
          using Handler = std::decay_t<decltype(handler)>;
          if (state_->rest_under_way) {
            state_->waiting.push_back(std::make_unique<Waiting<ConstBufferSequence, Handler>>(
                data, std::forward<decltype(handler)>(handler)));
            return;
          }
          start_layer_write(data, std::forward<decltype(handler)>(handler));
        },
        token, buffers);
  }

 private:
  struct WaitingWrite {
    virtual ~WaitingWrite() = default;
    virtual void start(GatedStream& stream) = 0;
  };
  template <class Buffers, class Handler>
  struct Waiting : WaitingWrite {
    Waiting(const Buffers& buffers_, Handler handler_) : buffers(buffers_), handler(std::move(handler_)) {}
    void start(GatedStream& stream) override { stream.start_layer_write(buffers, std::move(handler)); }
    Buffers buffers;
    Handler handler;
  };

  struct State {
    int layer_writes = 0;
    bool rest_under_way = false;
    std::vector<std::unique_ptr<WaitingWrite>> waiting;
  };

  // Counts the layer's write while it is under way; keeps the handler's
  // executor and allocator.
  template <class Handler>
  struct LayerWriteDone {
    std::shared_ptr<State> state;
    Handler handler;

    using executor_type = boost::asio::associated_executor_t<Handler, Base::executor_type>;
    using allocator_type = boost::asio::associated_allocator_t<Handler>;
    executor_type get_executor() const noexcept { return boost::asio::get_associated_executor(handler, executor); }
    allocator_type get_allocator() const noexcept { return boost::asio::get_associated_allocator(handler); }

    void operator()(boost::beast::error_code ec, std::size_t bytes) {
      --state->layer_writes;
      handler(ec, bytes);
    }
    Base::executor_type executor;
  };

  template <class Buffers, class Handler>
  void start_layer_write(const Buffers& buffers, Handler&& handler) {
    using Decayed = std::decay_t<Handler>;
    ++state_->layer_writes;
    Base::async_write_some(buffers, LayerWriteDone<Decayed>{state_, std::forward<Handler>(handler), get_executor()});
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A WebSocket close ends the TCP stream as the plain stream would.
inline void teardown(boost::beast::role_type role, GatedStream& stream, boost::beast::error_code& ec) {
  using boost::beast::websocket::teardown;
  teardown(role, static_cast<boost::beast::tcp_stream&>(stream), ec);
}

template <class TeardownHandler>
void async_teardown(boost::beast::role_type role, GatedStream& stream, TeardownHandler&& handler) {
  using boost::beast::websocket::async_teardown;
  async_teardown(role, static_cast<boost::beast::tcp_stream&>(stream), std::forward<TeardownHandler>(handler));
}

}  // namespace tavrelin::collaboration
