#pragma once
// The remote control listener: HTTP and WebSocket on a TCP port, OSC on the
// UDP port of the same number. It runs one I/O thread of its own; shutting
// it down (or destroying it) closes every connection and joins the thread.
// Actions go to the page through the PageLink; the key is read at every
// request, so a new key takes effect at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "access_key.h"
#include "control_limits.h"
#include "page_link.h"

namespace tavrelin::control {

struct ListenerOptions {
  // 127.0.0.1 for this computer only; 0.0.0.0 for the local network.
  std::string address = "127.0.0.1";
  // 0 lets the system pick (tests); OSC then uses the number TCP got.
  std::uint16_t port = 0;
  ControlLimits limits;
  // Where dropped OSC packets and refused OSC actions are reported (at most
  // one line per reason every few seconds). Called on the listener's thread.
  std::function<void(const std::string&)> log;
};

class ControlListener {
 public:
  // On failure answers the sentence for the operator, such as
  // "Port 47290 is already in use.".
  static std::variant<std::unique_ptr<ControlListener>, std::string> listen(const ListenerOptions& options,
                                                                            std::shared_ptr<PageLink> link,
                                                                            std::shared_ptr<const AccessKey> key);
  ~ControlListener();
  ControlListener(const ControlListener&) = delete;
  ControlListener& operator=(const ControlListener&) = delete;

  std::uint16_t port() const;
  // Empty while OSC listens; otherwise why it does not (HTTP still does).
  std::string osc_problem() const;

  // Closes every WebSocket (the key they opened with is no longer valid).
  void close_sockets();
  // Stops accepting, closes every connection, joins the thread. Safe to call
  // more than once.
  void shutdown();

  struct Counters {
    std::uint64_t osc_actions = 0;
    std::uint64_t osc_dropped = 0;
    std::size_t open_connections = 0;
    std::size_t open_sockets = 0;
  };
  Counters counters() const;

  struct Impl;

 private:
  explicit ControlListener(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Whether a peer's address is this computer's own (127.0.0.0/8, ::1, or
// either written as an IPv6-mapped address).
bool is_loopback_address(std::string_view address);

// The sentence for a port that could not be opened.
std::string port_problem(std::uint16_t port, int error_value);

}  // namespace tavrelin::control
