#include "collaboration/lane_feed.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

namespace tavrelin::collaboration {
namespace {

// A peer's forwarding as the feed sees it: what reached it, in order.
class RecordingReader : public FeedReader {
 public:
  void deliver(const SharedText& text) override { seen.push_back(*text); }
  void room_closed() override { seen.push_back("(closed)"); }
  void missed_texts() override { seen.push_back("(missed)"); }
  std::vector<std::string> seen;
};

using Seen = std::vector<std::string>;

// One lane: its I/O context is run by the test itself, so the test thread
// plays the lane's thread.
struct LaneFeedTest : ::testing::Test {
  boost::asio::io_context io;
  std::shared_ptr<WakeBatch> wakes = std::make_shared<WakeBatch>(io);
  LaneFeeds feeds{wakes};
  std::shared_ptr<BroadcastChannel> channel = std::make_shared<BroadcastChannel>(4);

  std::shared_ptr<RecordingReader> reader_of(const std::shared_ptr<LaneFeed>& feed) {
    auto reader = std::make_shared<RecordingReader>();
    feed->add(reader);
    return reader;
  }
};

TEST_F(LaneFeedTest, APublishCostsOneSubscriptionAndOneWakeForAllTheLanesReaders) {
  auto feed = feeds.feed_for(channel);
  auto a = reader_of(feed), b = reader_of(feed), c = reader_of(feed);
  EXPECT_EQ(channel->subscriber_count(), 1u);
  channel->publish("one");
  channel->publish("two");
  EXPECT_TRUE(a->seen.empty());  // passed on by the lane, not by the publisher
  EXPECT_EQ(io.poll(), 1u);
  for (const auto& reader : {a, b, c}) EXPECT_EQ(reader->seen, (Seen{"one", "two"}));

  // A reader that has gone is skipped; the others carry on.
  b.reset();
  channel->publish("three");
  io.restart();
  io.poll();
  EXPECT_EQ(a->seen.back(), "three");
  EXPECT_EQ(c->seen.back(), "three");
}

TEST_F(LaneFeedTest, AReaderGetsOnlyWhatIsPublishedAfterItJoins) {
  auto feed = feeds.feed_for(channel);
  auto early = reader_of(feed);
  channel->publish("before");  // not yet passed on by the lane
  auto late = reader_of(feed);
  channel->publish("after");
  io.poll();
  EXPECT_EQ(early->seen, (Seen{"before", "after"}));
  EXPECT_EQ(late->seen, (Seen{"after"}));
}

TEST_F(LaneFeedTest, AClosedChannelEndsEachReaderAfterItsLastText) {
  auto feed = feeds.feed_for(channel);
  auto reader = reader_of(feed);
  channel->publish("last");
  channel->close();
  io.poll();
  EXPECT_EQ(reader->seen, (Seen{"last", "(closed)"}));
  EXPECT_EQ(reader_of(feed)->seen, (Seen{"(closed)"}));
}

TEST_F(LaneFeedTest, ALaneTooFarBehindTellsEachReaderItMissedTexts) {
  auto feed = feeds.feed_for(channel);
  auto reader = reader_of(feed);
  for (int i = 0; i < 5; ++i) channel->publish(std::to_string(i));  // one more than the channel holds
  io.poll();
  EXPECT_EQ(reader->seen, (Seen{"(missed)"}));
  EXPECT_EQ(reader_of(feed)->seen, (Seen{"(missed)"}));
}

TEST_F(LaneFeedTest, AFeedIsSharedPerChannelAndGoesWithItsLastHolder) {
  auto feed = feeds.feed_for(channel);
  auto other_channel = std::make_shared<BroadcastChannel>(4);
  EXPECT_EQ(feeds.feed_for(channel), feed);
  EXPECT_NE(feeds.feed_for(other_channel), feed);
  EXPECT_EQ(feed->reader_capacity(), 4u);

  feed.reset();
  EXPECT_EQ(channel->subscriber_count(), 0u);
  channel->publish("nobody on this lane");
  io.poll();
  auto again = feeds.feed_for(channel);
  EXPECT_EQ(channel->subscriber_count(), 1u);
  auto reader = reader_of(again);
  channel->publish("fresh");
  io.restart();
  io.poll();
  EXPECT_EQ(reader->seen, (Seen{"fresh"}));
}

TEST_F(LaneFeedTest, AClosedLaneIsNoLongerWoken) {
  auto feed = feeds.feed_for(channel);
  auto reader = reader_of(feed);
  wakes->close();
  channel->publish("after the lane stopped");
  EXPECT_EQ(io.poll(), 0u);
  EXPECT_TRUE(reader->seen.empty());
}

}  // namespace
}  // namespace tavrelin::collaboration
