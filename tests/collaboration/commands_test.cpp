#include "collaboration/commands.h"

#include <gtest/gtest.h>

#include <thread>

#include "collaboration/identifiers.h"

namespace tavrelin {
namespace {

class CollaborationCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { registerCollaborationCommands(dispatcher, host); }

  collaboration::CollaborationHost host;
  // Async commands run on a thread of their own, as on the host's runtime.
  CommandDispatcher dispatcher{[](std::function<void()> work) { std::thread(std::move(work)).detach(); }};
};

TEST_F(CollaborationCommandsTest, StartGetStopRoundTrip) {
  EXPECT_TRUE(dispatcher.isAsync("start_collaboration_room"));
  for (const char* name : {"get_collaboration_room", "stop_collaboration_room", "list_collaboration_devices",
                           "revoke_collaboration_device"})
    EXPECT_FALSE(dispatcher.isAsync(name)) << name;

  EXPECT_TRUE(dispatcher.callAndWait("get_collaboration_room", Json::object()).value.is_null());
  const CommandOutcome started = dispatcher.callAndWait("start_collaboration_room", Json::object());
  ASSERT_TRUE(started.ok) << started.error;
  EXPECT_EQ(started.value["transport"], "local");
  EXPECT_EQ(started.value["pin"].get<std::string>().size(), 6u);
  EXPECT_EQ(dispatcher.callAndWait("get_collaboration_room", Json::object()).value, started.value);
  EXPECT_EQ(dispatcher.callAndWait("start_collaboration_room", Json::object()).value, started.value);
  EXPECT_EQ(dispatcher.callAndWait("list_collaboration_devices", Json::object()).value, Json::array());

  const CommandOutcome stopped = dispatcher.callAndWait("stop_collaboration_room", Json::object());
  EXPECT_TRUE(stopped.ok);
  EXPECT_TRUE(stopped.value.is_null());
  EXPECT_TRUE(dispatcher.callAndWait("get_collaboration_room", Json::object()).value.is_null());
}

TEST_F(CollaborationCommandsTest, RevokeAnswersItsSentences) {
  struct Row {
    Json args;
    const char* error;  // nullptr: success
  };
  const std::string device = collaboration::uuid_text(collaboration::random_uuid());
  EXPECT_EQ(dispatcher.callAndWait("revoke_collaboration_device", {{"deviceId", device}}).error, "no collaboration room");
  EXPECT_EQ(dispatcher.callAndWait("list_collaboration_devices", Json::object()).value, Json::array());
  ASSERT_TRUE(dispatcher.callAndWait("start_collaboration_room", Json::object()).ok);
  const Row rows[] = {
      {{{"deviceId", "abc"}}, "invalid device id"},
      {{{"deviceId", 7}}, "invalid device id"},
      {Json::object(), "invalid device id"},
      {nullptr, "invalid device id"},
      {{{"deviceId", device}}, nullptr},
      {{{"deviceId", device}}, nullptr},
  };
  for (const Row& row : rows) {
    const CommandOutcome outcome = dispatcher.callAndWait("revoke_collaboration_device", row.args);
    EXPECT_EQ(outcome.ok, row.error == nullptr) << row.args.dump();
    if (row.error) EXPECT_EQ(outcome.error, row.error) << row.args.dump();
  }
}

}  // namespace
}  // namespace tavrelin
