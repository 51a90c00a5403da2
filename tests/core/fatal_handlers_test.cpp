/*
 * Checks that a dying process leaves a crash report on disk and still dies by its signal. The
 * death tests run the fatal code in a child process, so the parent survives to read the file the
 * child left in the fixture's folder. The last test stays in its own process and calls the writer
 * directly, which needs prepareFatalReport first.
 */
#include "crash/fatal_handlers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

#include "crash/crash_report.h"
#include "temp_folder.h"

using namespace tavrelin;
using tavrelin::testing::TempFolder;
using tavrelin::testing::writeFile;

namespace {

class FatalHandlers : public ::testing::Test {
 protected:
  std::optional<crash::CrashReport> report() const { return crash::readPendingReport(folder.path()); }
  TempFolder folder;
};

TEST_F(FatalHandlers, ASegmentationFaultLeavesAReportAndStillKillsTheProcess) {
  writeFile(folder / crash::kReportFileName, "an older report is replaced");
  EXPECT_EXIT(
      {
        crash::installFatalHandlers(folder.path(), "2.0.0", "macos");
        std::raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  const auto written = report();
  ASSERT_TRUE(written);
  EXPECT_EQ(written->summary, "Tavrelin encountered a native application error.");
  EXPECT_EQ(written->technicalDetail, "Fatal signal SIGSEGV (segmentation fault)");
  EXPECT_EQ(written->appVersion, "2.0.0");
  // The id is built from the report's own time, so the two cannot be checked against a fixed
  // value, only against each other.
  EXPECT_EQ(written->id, "crash-" + std::to_string(written->occurredAtMs));
}

TEST_F(FatalHandlers, AnUncaughtExceptionReportsItsMessageNotTheAbort) {
  // An exception that leaves a thread function ends in std::terminate and then abort, so the
  // process dies by SIGABRT while the report must keep the exception's text.
  EXPECT_EXIT(
      {
        crash::installFatalHandlers(folder.path(), "2.0.0", "macos");
        std::thread([] { throw std::runtime_error("queue \"full\"\nat step 3"); }).join();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  const auto written = report();
  ASSERT_TRUE(written);
  EXPECT_EQ(written->technicalDetail, "queue \"full\"\nat step 3");
}

TEST_F(FatalHandlers, AFailureWithoutAMessageSaysSo) {
  // terminate is called with no exception in flight, so there is no message to take and the
  // fallback text is used.
  EXPECT_EXIT(
      {
        crash::installFatalHandlers(folder.path(), "2.0.0", "macos");
        std::terminate();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  ASSERT_TRUE(report());
  EXPECT_EQ(report()->technicalDetail, "Native application panic");
}

TEST_F(FatalHandlers, TheDirectWriterCutsLongAndBrokenMessagesSafely) {
  // The 4100 bytes are cut to 4000 characters. The \xFF at index 10 grows into one three-byte
  // replacement character, so 3999 + 3 = 4002 bytes remain.
  std::string message(4100, 'x');
  message[10] = '\xFF';
  crash::prepareFatalReport(folder.path(), "2.0.0", "macos");
  crash::writeFatalReport(message.c_str());
  const auto written = report();
  ASSERT_TRUE(written);
  EXPECT_EQ(written->technicalDetail.size(), 3999u + 3);
  EXPECT_EQ(written->technicalDetail.substr(10, 3), "\xEF\xBF\xBD");
  crash::writeFatalReport("second failure");
  EXPECT_NE(report()->technicalDetail, "second failure") << "the first failure's report is kept";
}

}  // namespace
