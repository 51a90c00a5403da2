/*
 * Checks who may call what through the router: commands added to the dispatcher answer any of the
 * callers tried, while shell operations are kept for the app's own windows. The fake shell records
 * the callers it ran for, which shows whether a refused call got that far.
 */
#include "command_router.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tavrelin;
using tavrelin::host::CommandRouter;
using tavrelin::host::kShellOperationRefused;

namespace {

struct FakeShell : host::ShellOperations {
  std::vector<std::string> ran;
  bool knows(const std::string& name) const override { return name == "list_monitors" || name == "explode"; }
  CommandOutcome run(const std::string& name, const Json&, const std::string& caller) override {
    if (name == "explode") throw std::runtime_error("boom");
    ran.push_back(caller);
    return CommandOutcome::success(Json::array());
  }
};

class Router : public ::testing::Test {
 protected:
  // Runs the work at once on the calling thread, so the answer is there before route() returns.
  Router() : dispatcher([](std::function<void()> work) { work(); }), router(dispatcher, shell) {
    dispatcher.addSync("app_run_id", [](const Json&) { return CommandOutcome::success("1-2"); });
  }
  CommandOutcome route(const std::string& caller, const std::string& name) {
    // Stays in place if the router never calls back, so a lost answer shows up as a failure.
    CommandOutcome answer = CommandOutcome::failure("no answer");
    router.route(caller, name, Json::object(), [&](CommandOutcome o) { answer = std::move(o); });
    return answer;
  }
  CommandDispatcher dispatcher;
  FakeShell shell;
  CommandRouter router;
};

TEST_F(Router, ProgramCommandsServeEveryWindow) {
  for (const char* caller : {"main", "tavrelin-output-a", "guest", ""}) {
    EXPECT_EQ(route(caller, "app_run_id").value, "1-2") << caller;
  }
}

TEST_F(Router, ShellOperationsServeOnlyTheAppsWindows) {
  EXPECT_TRUE(route("main", "list_monitors").ok);
  EXPECT_TRUE(route("tavrelin-output-quiz", "list_monitors").ok);
  EXPECT_EQ(route("guest", "list_monitors").error, kShellOperationRefused);
  // "guest" is absent, so the refusal came before the operation ran.
  EXPECT_EQ(shell.ran, (std::vector<std::string>{"main", "tavrelin-output-quiz"}));
}

TEST_F(Router, UnknownNamesAndFailingOperationsAnswerTheFixedSentence) {
  EXPECT_EQ(route("main", "format_disk").error, CommandDispatcher::kUnexpectedFailure);
  // The shell throws here; the caller gets the fixed sentence and not the exception's "boom".
  EXPECT_EQ(route("main", "explode").error, CommandDispatcher::kUnexpectedFailure);
}

}  // namespace
