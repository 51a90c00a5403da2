/*
 * Calls the collaboration commands by name through a dispatcher and checks the outcomes they give.
 * The commands and the test share the fixture's host, so a room started by command can also be
 * reached through host.room_state(). Contents are compared as JSON values, while member order is
 * checked on the text from replyText, because the order is part of what the page receives.
 */
#include "collaboration/commands.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "collaboration/identifiers.h"
#include "envelopes.h"

namespace tavrelin {
namespace {

// The member names of every object in a reply, as the page reads them from
// the text, in the order they appear.
std::vector<std::vector<std::string>> keysOfObjects(const std::string& replyText) {
  // Gives one key list per object: a single object yields one entry, a list one per element, and
  // an empty list none. The check depends on Json keeping members in text order; a sorting type
  // would turn a device record into deviceId, lastSeenAtMs, role.
  std::vector<std::vector<std::string>> found;
  const Json parsed = Json::parse(replyText);
  const auto collect = [&](const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    found.push_back(std::move(keys));
  };
  if (parsed.is_array()) {
    for (const Json& element : parsed) collect(element);
  } else {
    collect(parsed);
  }
  return found;
}

class CollaborationCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { registerCollaborationCommands(dispatcher, host); }

  // Declared before the dispatcher so that it is built first and destroyed last, as the registered
  // commands work on it. Each test gets a new host and so begins without a room.
  collaboration::CollaborationHost host;
  // Async commands run on a thread of their own, as on the host's runtime.
  CommandDispatcher dispatcher{[](std::function<void()> work) { std::thread(std::move(work)).detach(); }};
};

TEST_F(CollaborationCommandsTest, StartGetStopRoundTrip) {
  // Start is the one command here expected to be async. callAndWait serves both kinds, so the
  // calls below read alike.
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
  // Starting while a room is open must return that same room. A new one would change the session
  // id and pin that devices already use.
  EXPECT_EQ(dispatcher.callAndWait("start_collaboration_room", Json::object()).value, started.value);
  EXPECT_EQ(dispatcher.callAndWait("list_collaboration_devices", Json::object()).value, Json::array());

  const CommandOutcome stopped = dispatcher.callAndWait("stop_collaboration_room", Json::object());
  EXPECT_TRUE(stopped.ok);
  EXPECT_TRUE(stopped.value.is_null());
  EXPECT_TRUE(dispatcher.callAndWait("get_collaboration_room", Json::object()).value.is_null());
}

TEST_F(CollaborationCommandsTest, RoomDescriptorReachesThePageInItsFixedOrder) {
  const std::vector<std::string> order = {"transport",   "sessionId",  "port",      "localAddress",
                                          "mediaUrl",    "protocolUrl", "pastorUrl", "observerUrl",
                                          "expiresInSeconds", "pin",   "mediaSocketUrl"};
  const CommandOutcome started = dispatcher.callAndWait("start_collaboration_room", Json::object());
  ASSERT_TRUE(started.ok) << started.error;
  const std::string text = replyText(started);
  // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
  // It checks the raw text without relying on how Json orders members.
  EXPECT_EQ(text.rfind(R"({"transport":"local","sessionId":")", 0), 0u) << text;
  EXPECT_EQ(keysOfObjects(text), std::vector<std::vector<std::string>>{order});
  EXPECT_EQ(keysOfObjects(replyText(dispatcher.callAndWait("get_collaboration_room", Json::object()))),
            std::vector<std::vector<std::string>>{order});
}

TEST_F(CollaborationCommandsTest, DeviceRecordsReachThePageInTheirFixedOrder) {
  ASSERT_TRUE(dispatcher.callAndWait("start_collaboration_room", Json::object()).ok);
  auto room = host.room_state();
  ASSERT_TRUE(room);
  const std::string device = collaboration::testing::fresh_uuid();
  // The send time comes from the room's own clock, so the message agrees with the time the room
  // goes by.
  const std::string heartbeat =
      collaboration::testing::envelope(room->session_id, device, collaboration::testing::bare("heartbeat"),
                                       room->clock->epoch_ms())
          .dump();
  // Feeds the heartbeat straight into the room, with no socket, so that one pastor device is on
  // record. The verdict is asserted because a frame that was not relayed could leave the list
  // empty and make the later checks misleading.
  collaboration::FrameSession session(*room, room->token_of("pastor"), "pastor", 1);
  ASSERT_EQ(collaboration::process_frame(*room, session, heartbeat, true), collaboration::FrameVerdict::Relayed);

  const std::string text = replyText(dispatcher.callAndWait("list_collaboration_devices", Json::object()));
  // The prefix ends just before the lastSeenAtMs value, which changes from run to run.
  EXPECT_EQ(text.rfind(R"([{"deviceId":")" + device + R"(","role":"pastor","lastSeenAtMs":)", 0), 0u) << text;
  EXPECT_EQ(keysOfObjects(text),
            (std::vector<std::vector<std::string>>{{"deviceId", "role", "lastSeenAtMs"}}));
}

TEST_F(CollaborationCommandsTest, RevokeAnswersItsSentences) {
  struct Row {
    Json args;
    const char* error;  // nullptr: success
  };
  const std::string device = collaboration::uuid_text(collaboration::random_uuid());
  // The id is well formed here, so the missing room is the sole reason for the error. Listing
  // without a room gives an empty array instead.
  EXPECT_EQ(dispatcher.callAndWait("revoke_collaboration_device", {{"deviceId", device}}).error, "no collaboration room");
  EXPECT_EQ(dispatcher.callAndWait("list_collaboration_devices", Json::object()).value, Json::array());
  ASSERT_TRUE(dispatcher.callAndWait("start_collaboration_room", Json::object()).ok);
  // The first four rows cover text that is no id, a number, a missing member and null arguments.
  // The device in the last two was never seen by the room, yet revoking it succeeds, and so does
  // doing it twice.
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
    // The guard matters: comparing a std::string with a null const char* is undefined behaviour.
    if (row.error) EXPECT_EQ(outcome.error, row.error) << row.args.dump();
  }
}

}  // namespace
}  // namespace tavrelin
