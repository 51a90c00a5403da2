#pragma once
// The limits that keep a room alive when someone on the venue's network
// turns hostile. The defaults are the production values; the host can pass
// others (the load benchmarks raise the connection caps, tests shrink them).
//
// Connection caps. Every phone of a room may reach us from one address: a
// guest Wi-Fi that NATs its clients, or a venue router between the desk and
// the hall, puts a whole congregation behind one source address. So the cap
// per address must carry a large honest event on its own: 300 phones plus
// the page loads and the reconnects that overlap a dropped socket. 512 per
// address does that with room to spare, while one hostile device can still
// hold only a quarter of the room. The total of 2,048 covers four such
// venues' worth of phones and stays far below the descriptor limit once it
// has been raised; it is lowered further when the system allows fewer
// descriptors. Loopback is not exempt: the operator's own window counts as
// one connection like every phone.

#include <chrono>
#include <cstddef>

namespace tavrelin::collaboration {

struct PinThrottleLimits {
  // Wrong codes an address may try on a link before it has to wait.
  unsigned free_attempts = 5;
  // The first wait; it doubles with every further wrong code...
  std::chrono::milliseconds first_back_off{1000};
  std::chrono::milliseconds longest_back_off{60000};
  // ...until this many wrong codes lock the address out for a while.
  unsigned lock_out_after = 20;
  std::chrono::seconds lock_out{900};
  // A wrong code is forgotten after this long without another.
  std::chrono::seconds memory{900};
  // Wrong codes on one link (from every address) that put the link on
  // guard: while guarded, an address with any wrong code on record for the
  // link must wait out the guard, so a guesser that walks through many
  // addresses gets one try per address. An address with a clean record, and
  // so every phone that types the right code first time, is never slowed.
  unsigned link_guard_after = 30;
  std::chrono::seconds link_guard{600};
  // Addresses remembered at most; the oldest records go first.
  std::size_t max_addresses = 4096;
};

struct FrameBudgetLimits {
  // Frames one connection may send in a burst, and how fast the burst
  // allowance comes back. The operator's console sends a snapshot every two
  // seconds and one per timer change; a phone sends a handful of frames in
  // a whole event.
  double burst = 20;
  double refill_per_second = 2;
  // Frames refused in a row (any frame: over the budget, too large, not
  // JSON, invalid) after which the connection is closed.
  unsigned refused_before_disconnect = 40;
};

struct RoomLimits {
  std::size_t max_connections_total = 2048;
  std::size_t max_connections_per_address = 512;
  // Refused connections still get a short 503; at most this many wait for
  // it at once, the rest are closed straight away.
  std::size_t max_refusals_in_flight = 64;
  // Descriptors kept free for the rest of the process when the caps are
  // fitted to the descriptor limit.
  std::size_t reserved_descriptors = 256;
  // Device records kept; beyond it the longest-unseen device without an
  // open session is forgotten first.
  std::size_t max_devices = 1024;
  // A write to one peer (the replay of pending requests included) that
  // takes longer than this ends that peer's connection.
  std::chrono::milliseconds write_deadline{15000};
  // JSON nesting deeper than this is refused before it is parsed.
  std::size_t max_json_depth = 16;
  PinThrottleLimits pin;
  FrameBudgetLimits frames;
};

}  // namespace tavrelin::collaboration
