/*
 * Exercises the channel on the test's own thread, so counts and order are exact. Texts are
 * published first and then polled with try_next, which answers Text, Empty or Ended. The optional
 * callback given to subscribe only counts wakes; it carries no text.
 */
#include "collaboration/broadcast.h"

#include <gtest/gtest.h>

namespace tavrelin::collaboration {
namespace {

// Stops at the first answer other than Text, so a caller cannot tell an emptied queue from an
// ended one.
std::vector<std::string> drain(Subscription& subscription) {
  std::vector<std::string> texts;
  SharedText text;
  while (subscription.try_next(text) == Subscription::Next::Text) texts.push_back(*text);
  return texts;
}

TEST(BroadcastChannel, EverySubscriberGetsEveryTextInOrder) {
  BroadcastChannel channel(4);
  int wakes = 0;
  auto a = channel.subscribe([&] { ++wakes; });
  auto b = channel.subscribe(nullptr);
  SharedText text;
  EXPECT_EQ(a->try_next(text), Subscription::Next::Empty);  // now waiting
  channel.publish("one");
  channel.publish("two");
  EXPECT_EQ(wakes, 1);  // woken once, on the first text only
  EXPECT_EQ(drain(*a), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(drain(*b), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(channel.subscriber_count(), 2u);
}

TEST(BroadcastChannel, ASubscriberTooFarBehindLosesItsForwarding) {
  BroadcastChannel channel(128);
  auto slow = channel.subscribe(nullptr);
  auto fast = channel.subscribe(nullptr);
  // Texts 0 to 127 fill the slow backlog exactly to the capacity of 128, which is still allowed.
  for (int i = 0; i < 128; ++i) {
    channel.publish(std::to_string(i));
    SharedText text;
    ASSERT_EQ(fast->try_next(text), Subscription::Next::Text);
  }
  EXPECT_FALSE(slow->lagged());
  channel.publish("one too many");
  SharedText text;
  EXPECT_TRUE(slow->lagged());
  // The 129th text costs the slow reader its whole backlog: it gets Ended, not the "0" it never
  // read.
  EXPECT_EQ(slow->try_next(text), Subscription::Next::Ended);
  EXPECT_EQ(fast->try_next(text), Subscription::Next::Text);
  EXPECT_EQ(*text, "one too many");
  EXPECT_EQ(channel.subscriber_count(), 1u);
}

TEST(BroadcastChannel, PublishingWithoutSubscribersAndAfterCancelIsHarmless) {
  BroadcastChannel channel;
  channel.publish("nobody listens");
  int wakes = 0;
  auto subscription = channel.subscribe([&] { ++wakes; });
  subscription->cancel();
  // Cancelling wakes the subscriber even though it never polled and found nothing.
  EXPECT_EQ(wakes, 1);
  channel.publish("late");
  SharedText text;
  EXPECT_EQ(subscription->try_next(text), Subscription::Next::Ended);
  EXPECT_EQ(channel.subscriber_count(), 0u);
}

TEST(BroadcastChannel, ClosingLetsReadersFinishWhatTheyHold) {
  BroadcastChannel channel;
  auto subscription = channel.subscribe(nullptr);
  channel.publish("last words");
  channel.close();
  SharedText text;
  // Unlike lagging, closing keeps texts already queued; Ended comes only after them.
  EXPECT_EQ(subscription->try_next(text), Subscription::Next::Text);
  EXPECT_EQ(subscription->try_next(text), Subscription::Next::Ended);
  // Subscribing to a closed channel still returns an object to poll.
  EXPECT_EQ(channel.subscribe(nullptr)->try_next(text), Subscription::Next::Ended);
}

}  // namespace
}  // namespace tavrelin::collaboration
