/*
 * Hands one published text to many readers, each with its own bounded queue, so a slow reader
 * cannot hold up the publisher or the others. A text goes from publish through offer into each
 * live queue, and a reader takes it out with try_next until that answers Empty. Only then is a
 * wake due, which the waiting_ flag records. The channel lock is taken before a subscription's
 * lock, and publish and close call wake callbacks after releasing both.
 */
#include "broadcast.h"

#include <algorithm>


namespace tavrelin::collaboration {

Subscription::Subscription(std::size_t capacity, std::function<void()> wake)
    : capacity_(capacity), wake_(std::move(wake)) {}

Subscription::Next Subscription::try_next(SharedText& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Lagging is checked before the queue, whereas a plain end is checked after it, so texts queued
  // before close can still be read.
  if (lagged_) return Next::Ended;
  if (!queue_.empty()) {
    out = std::move(queue_.front());
    queue_.pop_front();
    return Next::Text;
  }
  if (ended_) return Next::Ended;
  waiting_ = true;
  return Next::Empty;
}

bool Subscription::offer(const SharedText& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ended_) return false;
  // With a capacity of 128, the 129th unread text is not stored: it empties the queue and ends the
  // subscription.
  if (queue_.size() >= capacity_) {
    // Too far behind: this reader loses its forwarding.
    lagged_ = true;
    ended_ = true;
    queue_.clear();
  } else {
    queue_.push_back(text);
  }
  const bool wake = waiting_;
  waiting_ = false;
  return wake || lagged_;
}

bool Subscription::end() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ended_) return false;
  ended_ = true;
  const bool wake = waiting_;
  waiting_ = false;
  return wake;
}

void Subscription::cancel() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
  }
  end();
  // Always wake on cancel: the reader may be between checks.
  if (wake_) wake_();
}

bool Subscription::lagged() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lagged_;
}

BroadcastChannel::BroadcastChannel(std::size_t capacity) : capacity_(capacity) {}

std::shared_ptr<Subscription> BroadcastChannel::subscribe(std::function<void()> wake) {
  // The constructor is private, so std::make_shared could not call it.
  std::shared_ptr<Subscription> subscription(new Subscription(capacity_, std::move(wake)));
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) {
    subscription->end();
  } else {
    subscribers_.push_back(subscription);
  }
  return subscription;
}

SharedText BroadcastChannel::publish(std::string text) {
  return publish(std::make_shared<const std::string>(std::move(text)));
}

SharedText BroadcastChannel::publish(SharedText shared) {
  std::vector<std::shared_ptr<Subscription>> to_wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return shared;
    // Dead and ended subscriptions are swept out during delivery. The predicate has side effects,
    // which works because remove_if applies it exactly once per element.
    auto live_end = std::remove_if(subscribers_.begin(), subscribers_.end(), [&](const std::weak_ptr<Subscription>& weak) {
      auto subscription = weak.lock();
      if (!subscription) return true;
      if (subscription->offer(shared)) to_wake.push_back(subscription);
      std::lock_guard<std::mutex> sub_lock(subscription->mutex_);
      return subscription->ended_;
    });
    subscribers_.erase(live_end, subscribers_.end());
  }
  for (auto& subscription : to_wake)
    if (subscription->wake_) subscription->wake_();
  return shared;
}

void BroadcastChannel::close() {
  std::vector<std::shared_ptr<Subscription>> to_wake;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    for (auto& weak : subscribers_)
      if (auto subscription = weak.lock(); subscription && subscription->end()) to_wake.push_back(subscription);
    subscribers_.clear();
  }
  for (auto& subscription : to_wake)
    if (subscription->wake_) subscription->wake_();
}

std::size_t BroadcastChannel::subscriber_count() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Ended or expired entries stay listed until the next publish, so the vector's size would count
  // too many.
  return static_cast<std::size_t>(std::count_if(subscribers_.begin(), subscribers_.end(), [](const auto& weak) {
    auto subscription = weak.lock();
    if (!subscription) return false;
    std::lock_guard<std::mutex> sub_lock(subscription->mutex_);
    return !subscription->ended_;
  }));
}

}  // namespace tavrelin::collaboration
