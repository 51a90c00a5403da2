/*
 * Drives the command dispatcher through the runner its constructor takes: one test hands
 * background work to a detached thread, and the others that build a dispatcher run it inline.
 * Commands are registered by name, then reached through call, which answers a callback, or
 * callAndWait, which returns the outcome. The last test turns outcomes into reply text without a
 * dispatcher.
 */
#include "commands/dispatcher.h"

#include <gtest/gtest.h>

#include <thread>

using tavrelin::CommandDispatcher;
using tavrelin::CommandOutcome;
using tavrelin::Json;

TEST(Dispatcher, SyncCommandAnswersBeforeReturning) {
  CommandDispatcher d([](auto work) { work(); });
  d.addSync("echo", [](const Json& a) { return CommandOutcome::success(a.value("x", 0)); });
  // The callback sets this local by reference, so the final check holds only if the answer arrived
  // before call returned.
  bool answered = false;
  d.call("echo", Json{{"x", 4}}, [&](CommandOutcome o) {
    answered = true;
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.value, 4);
  });
  EXPECT_TRUE(answered);
}

TEST(Dispatcher, AsyncCommandRunsOnTheBackgroundRunner) {
  std::thread::id ran;
  // The thread is never joined, so the test relies on callAndWait blocking until the outcome is in
  // before it reads ran.
  CommandDispatcher d([](auto work) { std::thread(std::move(work)).detach(); });
  d.addAsync("where", [&](const Json&) {
    ran = std::this_thread::get_id();
    return CommandOutcome::success();
  });
  auto outcome = d.callAndWait("where", Json::object());
  EXPECT_TRUE(outcome.ok);
  EXPECT_NE(ran, std::this_thread::get_id());
}

TEST(Dispatcher, AThrowingCommandAnswersTheFixedSentence) {
  CommandDispatcher d([](auto work) { work(); });
  // at() throws on the absent key, and the caller must see the fixed sentence instead of the
  // exception's own text.
  d.addSync("boom", [](const Json& a) -> CommandOutcome { return CommandOutcome::success(a.at("missing").get<std::string>()); });
  auto outcome = d.callAndWait("boom", Json::object());
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, CommandDispatcher::kUnexpectedFailure);
}

TEST(Dispatcher, UnknownNamesAreNotCommands) {
  CommandDispatcher d([](auto work) { work(); });
  EXPECT_FALSE(d.knows("list_monitors"));
  EXPECT_FALSE(d.callAndWait("list_monitors", Json::object()).ok);
}

TEST(Dispatcher, ReplyTextIsTheResultOrTheSentenceAsAJsonString) {
  struct Row {
    CommandOutcome outcome;
    const char* text;
  };
  // Object keys keep insertion order, zeta before alpha. The lone \xC3 opens a two-byte UTF-8
  // sequence that the space does not complete, so it becomes U+FFFD.
  const Row rows[] = {
      {CommandOutcome::success(), "null"},
      {CommandOutcome::success(Json{{"zeta", 1}, {"alpha", 2}, {"mid", Json{{"b", 1}, {"a", 2}}}}),
       R"({"zeta":1,"alpha":2,"mid":{"b":1,"a":2}})"},
      {CommandOutcome::success("bad \xC3 byte"), "\"bad \xEF\xBF\xBD byte\""},
      {CommandOutcome::failure("The backup is not valid JSON."), R"("The backup is not valid JSON.")"},
  };
  for (const Row& row : rows) EXPECT_EQ(tavrelin::replyText(row.outcome), row.text);
}
