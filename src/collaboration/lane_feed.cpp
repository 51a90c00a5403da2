/*
 * Carries a room's texts from its channel to the readers of one lane. The channel's wake callback
 * may run on any thread and only queues the feed in the WakeBatch; the posted drain then pumps it
 * on the lane's thread, where the feed empties its subscription and hands each text to its
 * readers. The mutex guards just the wake queue, as the feeds and reader lists belong to the
 * lane's thread.
 */
#include "lane_feed.h"

#include <algorithm>

#include <boost/asio/post.hpp>

namespace tavrelin::collaboration {

void WakeBatch::schedule(std::weak_ptr<Pump> pump) {
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    // A non-empty queue means a drain is already posted and will take this pump along. The handler
    // holds a shared pointer, so the batch outlives it.
    first = ready_.empty();
    ready_.push_back(std::move(pump));
  }
  if (first) boost::asio::post(io_, [self = shared_from_this()] { self->drain(); });
}

void WakeBatch::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  ready_.clear();
}

void WakeBatch::drain() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping lets the pumps run without the lock, so one that schedules again cannot deadlock.
    // It also leaves ready_ empty, so the next wake posts a new drain.
    draining_.swap(ready_);
  }
  for (auto& weak : draining_)
    if (auto pump = weak.lock()) pump->pump();
  draining_.clear();
}

LaneFeed::LaneFeed(std::shared_ptr<BroadcastChannel> channel, std::shared_ptr<WakeBatch> wakes)
    : channel_(std::move(channel)), wakes_(std::move(wakes)) {}

LaneFeed::~LaneFeed() {
  if (subscription_) subscription_->cancel();
}

void LaneFeed::open() {
  // weak_from_this needs an owning shared_ptr, which is why this is not done in the constructor.
  // The callback holds the feed weakly, so the subscription does not keep it alive.
  std::weak_ptr<Pump> self = weak_from_this();
  subscription_ = channel_->subscribe([wakes = wakes_, self] { wakes->schedule(self); });
}

void LaneFeed::add(std::weak_ptr<FeedReader> reader) {
  // What is already waiting belongs to the readers that were there.
  pump();
  if (ending_ == Ending::None) {
    // Readers that have gone are forgotten here too, so a quiet room with
    // many short visits does not keep them all.
    std::erase_if(readers_, [](const std::weak_ptr<FeedReader>& weak) { return weak.expired(); });
    readers_.push_back(std::move(reader));
    return;
  }
  // The feed has already ended, perhaps in the pump above, so the reader is told at once instead
  // of waiting for texts that will not come.
  if (auto alive = reader.lock()) end_reader(*alive);
}

void LaneFeed::pump() {
  if (ending_ != Ending::None) return;
  for (;;) {
    SharedText text;
    switch (subscription_->try_next(text)) {
      case Subscription::Next::Empty:
        return;
      case Subscription::Next::Ended:
        // Set before the readers are told, so later calls to pump return at once and later readers
        // get the same ending.
        ending_ = subscription_->lagged() ? Ending::Missed : Ending::Closed;
        end_readers();
        return;
      case Subscription::Next::Text:
        break;
    }
    // Readers that have gone are dropped on the way.
    std::size_t kept = 0;
    // Live readers move down over expired ones in their old order: with the second of three gone,
    // the third moves to index 1 and the list shrinks to two.
    for (std::size_t i = 0; i < readers_.size(); ++i) {
      auto reader = readers_[i].lock();
      if (!reader) continue;
      if (kept != i) readers_[kept] = std::move(readers_[i]);
      ++kept;
      reader->deliver(text);
    }
    readers_.resize(kept);
  }
}

void LaneFeed::end_readers() {
  // The list is moved out first, so a callback that touches readers_ does not disturb the loop.
  auto readers = std::move(readers_);
  readers_.clear();
  for (auto& weak : readers)
    if (auto reader = weak.lock()) end_reader(*reader);
}

void LaneFeed::end_reader(FeedReader& reader) const {
  if (ending_ == Ending::Missed) {
    reader.missed_texts();
  } else {
    reader.room_closed();
  }
}

std::shared_ptr<LaneFeed> LaneFeeds::feed_for(std::shared_ptr<BroadcastChannel> channel) {
  // A live feed holds its channel, so its key cannot be reused; expired entries go first, since a
  // new channel may get an old one's address.
  std::erase_if(feeds_, [](const auto& entry) { return entry.second.expired(); });
  auto& slot = feeds_[channel.get()];
  if (auto feed = slot.lock()) return feed;
  auto feed = std::make_shared<LaneFeed>(std::move(channel), wakes_);
  feed->open();
  // The map holds the feed only weakly, so the caller must keep the returned pointer or the feed
  // ends.
  slot = feed;
  return feed;
}

}  // namespace tavrelin::collaboration
