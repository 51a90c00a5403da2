#pragma once
// The limits of the remote control listener. A control surface serves a
// handful of button panels and scripts, not a hall of phones, so its caps
// are far lower than the room's; the shape is the same (connections in total
// and per address, a frame allowance per socket, an action allowance per
// address). Tests shrink them.

#include <chrono>
#include <cstddef>

#include "collaboration/room_limits.h"

namespace tavrelin::control {

struct ControlLimits {
  // Open TCP connections (HTTP keep-alive and WebSockets together).
  std::size_t max_connections_total = 128;
  std::size_t max_connections_per_address = 32;
  // Requests, WebSocket frames and OSC messages one address may send: a
  // burst, then a steady pace. Every request counts, wrong keys included, so
  // nobody can guess keys faster than this.
  collaboration::FrameBudgetLimits per_address{40, 20, 0};
  // Frames one WebSocket may send before it is closed for flooding: the
  // socket's own allowance, beside its address's.
  collaboration::FrameBudgetLimits per_socket{40, 20, 40};
  // Addresses whose allowance is remembered; the one seen longest ago goes.
  std::size_t max_addresses = 1024;
  // Actions waiting for the page's answer, from every controller together.
  std::size_t max_pending_actions = 64;
  // How long the page may take to answer an action.
  std::chrono::milliseconds page_answer_limit{3000};
  // Request and message bodies.
  std::size_t max_body_bytes = 8 * 1024;
  // WebSocket pushes one socket may fall behind before it is cut off.
  std::size_t push_backlog = 128;
  // A write to one socket that takes longer than this ends it.
  std::chrono::milliseconds write_deadline{10000};
};

}  // namespace tavrelin::control
