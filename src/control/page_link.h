#pragma once
// The link between the control listener and the app's main page. Actions
// go to the page under a request number and come back as the page's answer;
// the page pushes its whole state after every change, which is kept for
// readers and sent on to every open WebSocket. Safe to use from any thread:
// the listener's thread asks, the UI thread answers; pushes come from the
// listener's thread (the page's own socket) or the UI thread (the bridge).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "access_key.h"
#include "collaboration/broadcast.h"
#include "control_actions.h"

namespace tavrelin::control {

using collaboration::SharedText;
using collaboration::Subscription;

inline constexpr std::size_t kMaxStateBytes = 64 * 1024;

inline constexpr const char* kStillStarting = "Tavrelin is still starting.";
inline constexpr const char* kNoAnswer = "Tavrelin did not answer in time.";
inline constexpr const char* kBusy = "Tavrelin is busy with other control requests. Try again in a moment.";
inline constexpr const char* kPageRefusedWithoutReason = "Tavrelin could not do that.";

// What became of an action.
struct PageOutcome {
  enum class Kind { Done, Refused, NotReady, Busy, TimedOut };
  Kind kind = Kind::Done;
  // Done: the state after the action (compact JSON text, "null" when the
  // page sent none). Otherwise the sentence for the controller.
  std::string text;
};

class PageLink {
 public:
  // Hands one action to the page: request number, action name, arguments as
  // JSON text. Called on the listener's thread; must only pass it on.
  using Deliver = std::function<void(int request_id, const std::string& verb, const std::string& args_json)>;
  // Called once per action, on whichever thread the answer comes from.
  using Done = std::function<void(PageOutcome)>;

  explicit PageLink(std::size_t max_pending = 64, std::size_t push_backlog = collaboration::BroadcastChannel::kDefaultCapacity);

  void set_page(Deliver deliver);

  // Sends `action` to the page. Answers the request number, or nothing when
  // the page cannot take it (not started yet, too many waiting); then `done`
  // has already been called with that outcome.
  std::optional<int> forward(const ControlAction& action, Done done);
  // The caller stopped waiting (it timed out): a late answer is dropped.
  // Answers whether the request was still waiting.
  bool abandon(int request_id);

  // The page's answer: ok with the state after the action, or the JSON
  // string of its refusal sentence. Unknown numbers are ignored.
  void reply(int request_id, bool ok, const std::string& result_json);

  // The page's state after a change: a JSON object of at most 64 KiB.
  // Answers false (and keeps the old state) for anything else, and for a
  // state whose "revision" is not above the latest one's: the page sends
  // over two paths (its own socket and the bridge), so a copy can arrive
  // after a newer one and must not replace it.
  bool publish_state(const std::string& state_json);
  // The latest state (compact JSON), or null before the first push.
  SharedText latest_state() const;

  // The page's own way in: a socket to the listener's loopback side, opened
  // with a key made for this run alone and handed only to the main page (a
  // controller's key never opens it, and this key opens nothing else).
  struct PageAccess {
    std::uint16_t port = 0;  // 0 while the listener is off
    std::string key;
    // The highest revision taken so far, kept when the state is forgotten:
    // a page that starts publishing again goes on above it.
    std::int64_t revision = 0;
  };
  PageAccess page_access() const;
  // Constant time, like every key comparison.
  bool page_key_matches(std::string_view presented) const;
  // Called as the listener starts (its port) or stops (0). Stopping forgets
  // the cached state: it would go stale while nobody publishes, so readers
  // get "still starting" until the page pushes again.
  void set_listening(std::uint16_t port);
  // Told, on the caller of set_listening, whenever the port changes; must
  // only pass the news on.
  void on_listening_changed(std::function<void()> notice);

  // A subscription to the state pushes (each one the text of a WebSocket
  // "state" message) together with the message for the latest state, taken
  // at the same moment so nothing falls between them. `wake` is called from
  // the pushing thread and must only schedule the reader.
  struct Feed {
    std::shared_ptr<Subscription> subscription;
    SharedText current;  // null before the first push
  };
  Feed subscribe(std::function<void()> wake);

  std::size_t waiting() const;

 private:
  mutable std::mutex mutex_;
  Deliver deliver_;
  std::map<int, Done> pending_;
  int next_id_ = 1;
  const std::size_t max_pending_;
  SharedText state_;
  SharedText state_message_;
  std::int64_t revision_ = 0;
  bool has_revision_ = false;
  AccessKey page_key_;
  std::uint16_t listening_port_ = 0;
  std::function<void()> listening_changed_;
  collaboration::BroadcastChannel pushes_;
};

// The WebSocket message that carries `state_json`.
std::string state_message(const std::string& state_json);

}  // namespace tavrelin::control
