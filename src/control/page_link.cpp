/*
 * Stands between the control connections and the app's page. forward gives an action a number,
 * parks its callback in pending_ and hands the action to the page; reply finds the callback by
 * that number, and abandon removes it unanswered. publish_state keeps the newest state and pushes
 * it to subscribers. mutex_ guards the shared fields, while done, deliver and the listening notice
 * run after it is released, so they can call back into this class.
 */
#include "page_link.h"

#include <climits>

#include "collaboration/message_checks.h"

namespace tavrelin::control {

namespace {

// Deep enough for any state the page builds; deeper texts are not ours.
constexpr std::size_t kMaxStateDepth = 32;

// The page's answer as compact JSON, or nothing when it is not JSON.
std::optional<Json> parsed(const std::string& text) {
  if (text.size() > kMaxStateBytes || !collaboration::nesting_within(text, kMaxStateDepth)) return std::nullopt;
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  return json;
}

}  // namespace

// The state is spliced in as it is, so it must already be valid JSON.
std::string state_message(const std::string& state_json) { return "{\"type\":\"state\",\"state\":" + state_json + "}"; }

PageLink::PageLink(std::size_t max_pending, std::size_t push_backlog) : max_pending_(max_pending), pushes_(push_backlog) {
  page_key_.set(generate_key());
}

void PageLink::set_page(Deliver deliver) {
  std::lock_guard<std::mutex> lock(mutex_);
  deliver_ = std::move(deliver);
}

// An id comes back only when the action went to the page; on nullopt done has already been called.
std::optional<int> PageLink::forward(const ControlAction& action, Done done) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Until the page has pushed its first state it is not listening for
  // actions either.
  if (!deliver_ || !state_) {
    lock.unlock();
    done(PageOutcome{PageOutcome::Kind::NotReady, kStillStarting});
    return std::nullopt;
  }
  if (pending_.size() >= max_pending_) {
    lock.unlock();
    done(PageOutcome{PageOutcome::Kind::Busy, kBusy});
    return std::nullopt;
  }
  const int id = next_id_;
  next_id_ = next_id_ == INT_MAX ? 1 : next_id_ + 1;
  // Registered before deliver, because the page may reply before deliver returns.
  pending_.emplace(id, std::move(done));
  const Deliver deliver = deliver_;
  lock.unlock();
  deliver(id, action.verb, action.args.dump());
  return id;
}

// True means the callback is gone and will not run; false means a reply already took it or the id
// was not pending.
bool PageLink::abandon(int request_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_.erase(request_id) > 0;
}

void PageLink::reply(int request_id, bool ok, const std::string& result_json) {
  Done done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = pending_.find(request_id);
    if (found == pending_.end()) return;
    // Taking the entry out under the lock makes it run at most once: a second reply, or one after
    // abandon, finds nothing.
    done = std::move(found->second);
    pending_.erase(found);
  }
  const auto json = parsed(result_json);
  if (ok) {
    done(PageOutcome{PageOutcome::Kind::Done, json && json->is_object() ? json->dump() : "null"});
    return;
  }
  std::string sentence = json && json->is_string() ? json->get<std::string>() : std::string();
  if (sentence.empty()) sentence = kPageRefusedWithoutReason;
  done(PageOutcome{PageOutcome::Kind::Refused, std::move(sentence)});
}

bool PageLink::publish_state(const std::string& state_json) {
  const auto json = parsed(state_json);
  if (!json || !json->is_object()) return false;
  const auto revision = json->find("revision");
  const bool numbered = revision != json->end() && revision->is_number_integer();
  std::string compact = json->dump();
  auto state = std::make_shared<const std::string>(compact);
  auto message = std::make_shared<const std::string>(state_message(compact));
  // Under the lock, so a new subscriber either gets this state as its
  // current one or receives it as a push, never neither.
  std::lock_guard<std::mutex> lock(mutex_);
  if (numbered) {
    const auto number = revision->get<std::int64_t>();
    // With revision 7 held, 6 and 7 are refused and 8 is taken. A state without a whole-number
    // revision skips this test and leaves revision_ alone.
    if (has_revision_ && number <= revision_) return false;
    revision_ = number;
    has_revision_ = true;
  }
  state_ = std::move(state);
  state_message_ = message;
  pushes_.publish(std::move(message));
  return true;
}

SharedText PageLink::latest_state() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

PageLink::PageAccess PageLink::page_access() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (listening_port_ == 0) return PageAccess{0, {}, revision_};
  return PageAccess{listening_port_, page_key_.get(), revision_};
}

bool PageLink::page_key_matches(std::string_view presented) const { return page_key_.matches(presented); }

void PageLink::set_listening(std::uint16_t port) {
  std::function<void()> notice;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Stopping drops the state, so forward answers NotReady until the page publishes again.
    // revision_ stays, so a numbered state must still be higher than the last one.
    if (port == 0) {
      state_.reset();
      state_message_.reset();
    }
    if (port == listening_port_) return;
    listening_port_ = port;
    notice = listening_changed_;
  }
  if (notice) notice();
}

void PageLink::on_listening_changed(std::function<void()> notice) {
  std::lock_guard<std::mutex> lock(mutex_);
  listening_changed_ = std::move(notice);
}

PageLink::Feed PageLink::subscribe(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(mutex_);
  // One lock covers both, pairing with publish_state; the message is null until a state has been
  // published.
  return Feed{pushes_.subscribe(std::move(wake)), state_message_};
}

std::size_t PageLink::waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_.size();
}

}  // namespace tavrelin::control
