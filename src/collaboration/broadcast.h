#pragma once
// A multi-subscriber broadcast of texts. Publishing never blocks and never
// waits for a subscriber; each subscriber holds at most `capacity` unread
// texts, and one that falls further behind is cut off (its subscription
// ends). Texts are shared, not copied, between subscribers.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tavrelin::collaboration {

using SharedText = std::shared_ptr<const std::string>;

class Subscription {
 public:
  enum class Next { Text, Empty, Ended };

  // Takes the oldest unread text. Empty means "wait for the wake callback";
  // Ended means the subscription is over (cancelled, channel closed, or fell
  // too far behind).
  Next try_next(SharedText& out);
  // Ends the subscription and wakes its reader.
  void cancel();
  bool lagged() const;

 private:
  friend class BroadcastChannel;
  Subscription(std::size_t capacity, std::function<void()> wake);
  // Answers whether the reader must be woken.
  bool offer(const SharedText& text);
  bool end();

  mutable std::mutex mutex_;
  std::deque<SharedText> queue_;
  std::size_t capacity_;
  std::function<void()> wake_;
  bool waiting_ = false;
  bool ended_ = false;
  bool lagged_ = false;
};

class BroadcastChannel {
 public:
  static constexpr std::size_t kDefaultCapacity = 128;
  explicit BroadcastChannel(std::size_t capacity = kDefaultCapacity);

  // `wake` is called (from the publishing thread) when the subscription goes
  // from empty to holding a text, or ends; it must only schedule the reader.
  std::shared_ptr<Subscription> subscribe(std::function<void()> wake);
  // Delivers to every live subscription; with none it does nothing. Answers
  // the shared text, so a caller can tell when a reader has written it.
  SharedText publish(std::string text);
  SharedText publish(SharedText text);
  // Ends every subscription once it has read what it holds.
  void close();
  std::size_t subscriber_count();
  // How many unread texts a subscription may hold.
  std::size_t capacity() const { return capacity_; }

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<Subscription>> subscribers_;
  std::size_t capacity_;
  bool closed_ = false;
};

}  // namespace tavrelin::collaboration
