#pragma once
// How a room's broadcasts reach the peers of one I/O thread (a lane).
//
// Each lane holds a single subscription to a room's channel and hands every
// text to its own peers, in order, on its own thread. A publish therefore
// costs the publisher one offer per lane, not one per peer, and every lane
// starts sending at once instead of waiting for the publisher to queue the
// text for a thousand peers one by one.

#include <utility>  // Boost 1.74's awaitable.hpp needs std::exchange declared first.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "broadcast.h"

namespace tavrelin::collaboration {

// Work a lane runs when it is woken.
class Pump {
 public:
  virtual ~Pump() = default;
  virtual void pump() = 0;
};

// Wakes the pumps of one lane in batches: one handler is posted however
// many pumps are woken before it runs.
class WakeBatch : public std::enable_shared_from_this<WakeBatch> {
 public:
  explicit WakeBatch(boost::asio::io_context& io) : io_(io) {}

  // Called from any thread.
  void schedule(std::weak_ptr<Pump> pump);
  // Once the lane's thread has stopped nothing more is posted: a
  // subscription may outlive the I/O context for a moment while the server
  // winds down.
  void close();

 private:
  void drain();  // on the lane's thread

  boost::asio::io_context& io_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<Pump>> ready_;
  std::vector<std::weak_ptr<Pump>> draining_;  // touched only by drain()
  bool closed_ = false;
};

// One peer's forwarding, as its lane's feed sees it. Called only on the
// lane's thread.
class FeedReader {
 public:
  virtual ~FeedReader() = default;
  // The room's next text.
  virtual void deliver(const SharedText& text) = 0;
  // The room closed its channel: nothing more will come.
  virtual void room_closed() = 0;
  // The lane fell too far behind the room and missed texts.
  virtual void missed_texts() = 0;
};

// One lane's share of one room's channel.
class LaneFeed : public Pump, public std::enable_shared_from_this<LaneFeed> {
 public:
  LaneFeed(std::shared_ptr<BroadcastChannel> channel, std::shared_ptr<WakeBatch> wakes);
  ~LaneFeed() override;
  LaneFeed(const LaneFeed&) = delete;
  LaneFeed& operator=(const LaneFeed&) = delete;

  // Subscribes to the channel; call once, right after construction.
  void open();
  // Adds a reader. Texts published before it was added reach only the
  // readers that were there then. On the lane's thread.
  void add(std::weak_ptr<FeedReader> reader);
  // How many texts a reader may hold unwritten before it is cut off.
  std::size_t reader_capacity() const { return channel_->capacity(); }

  // Passes on what the channel holds. On the lane's thread.
  void pump() override;

 private:
  enum class Ending { None, Closed, Missed };
  void end_readers();
  // Tells `reader` how the feed ended.
  void end_reader(FeedReader& reader) const;

  std::shared_ptr<BroadcastChannel> channel_;  // keeps its owner alive
  std::shared_ptr<WakeBatch> wakes_;
  std::shared_ptr<Subscription> subscription_;
  std::vector<std::weak_ptr<FeedReader>> readers_;
  Ending ending_ = Ending::None;
};

// A lane's feeds, one per room it serves. On the lane's thread only.
class LaneFeeds {
 public:
  explicit LaneFeeds(std::shared_ptr<WakeBatch> wakes) : wakes_(std::move(wakes)) {}

  // The lane's feed of `channel`, opened on first use; it lasts while a
  // reader holds it.
  std::shared_ptr<LaneFeed> feed_for(std::shared_ptr<BroadcastChannel> channel);

 private:
  std::shared_ptr<WakeBatch> wakes_;
  std::map<const BroadcastChannel*, std::weak_ptr<LaneFeed>> feeds_;
};

}  // namespace tavrelin::collaboration
