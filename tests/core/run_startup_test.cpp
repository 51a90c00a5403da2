/*
 * Simulates successive application starts on one folder and checks what each concludes about the
 * run before it. A start leaves a run-in-progress marker holding its run id and endRun removes it,
 * so a marker found at the next start means the earlier run did not end in order. That start then
 * writes a crash report, unless a report is already pending or an update restart was planned. The
 * closing tests cover the report's text, limits and parsing without any start.
 */
#include "runtime/run_startup.h"

#include <gtest/gtest.h>

#include <memory>

#include "crash/crash_report.h"
#include "temp_folder.h"

using namespace tavrelin;
using crash::PreviousRun;
using tavrelin::testing::readFile;
using tavrelin::testing::TempFolder;
using tavrelin::testing::writeFile;

namespace {

// One simulated process: fresh set-once values, a fixed clock.
struct Start {
  CoreServices services;
  std::optional<PreviousRun> previous;

  // The services are filled in before beginRun because the report takes its time, version and
  // system from them. Fatal handlers stay off, since they would act on the whole test process, not
  // on one simulated run.
  Start(const std::filesystem::path& folder, std::uint64_t nowMs) {
    services.clockMs = [nowMs] { return nowMs; };
    services.appVersion = "1.2.3";
    services.operatingSystem = "macos";
    previous = runtime::beginRun(services, folder, {.installFatalHandlers = false});
  }
};

class RunStartup : public ::testing::Test {
 protected:
  // A subfolder that the fixture does not create, so the first start has to.
  std::filesystem::path folder() const { return root / "com.morvanta.desktop"; }
  std::filesystem::path file(const char* name) const { return folder() / name; }
  TempFolder root;
};

TEST_F(RunStartup, FirstStartCreatesTheFolderAndWritesOnlyTheMarker) {
  Start start(folder(), 1000);
  EXPECT_EQ(start.previous, PreviousRun::EndedInOrder);
  EXPECT_EQ(readFile(file("run-in-progress")), start.services.runId.get());
  EXPECT_FALSE(std::filesystem::exists(file(crash::kReportFileName)));
  EXPECT_EQ(start.services.crashDirectory.get(), folder());
}

TEST_F(RunStartup, RunIdIsPidDashMilliseconds) {
  Start start(folder(), 1000);
  const auto id = start.services.runId.get();
  const auto dash = id.find('-');
  EXPECT_EQ(id.substr(0, dash), std::to_string(::getpid()));
  // The bounds admit only 13-digit values. The simulated clock says 1000, so passing them also
  // shows that the run id does not come from clockMs.
  const auto ms = std::stoull(id.substr(dash + 1));
  EXPECT_GT(ms, 1'600'000'000'000ull);
  EXPECT_LT(ms, 10'000'000'000'000ull) << "milliseconds, not nanoseconds";
}

TEST_F(RunStartup, OrderlyExitThenStartWritesNoReport) {
  {
    Start first(folder(), 1000);
    runtime::endRun(first.services);
    EXPECT_FALSE(std::filesystem::exists(file("run-in-progress")));
  }
  Start second(folder(), 2000);
  EXPECT_EQ(second.previous, PreviousRun::EndedInOrder);
  EXPECT_FALSE(std::filesystem::exists(file(crash::kReportFileName)));
}

TEST_F(RunStartup, StartAfterACrashWritesExactlyOneReportAndANewMarker) {
  { Start crashed(folder(), 1000); }  // no endRun: the marker stays behind
  // The report carries the time of the start that noticed the crash, 5000, not that of the run
  // that crashed, 1000.
  Start next(folder(), 5000);
  EXPECT_EQ(next.previous, PreviousRun::EndedUnexpectedly);
  const auto report = crash::readPendingReport(folder());
  ASSERT_TRUE(report);
  EXPECT_EQ(report->id, "crash-5000");
  EXPECT_EQ(report->occurredAtMs, 5000u);
  EXPECT_EQ(report->appVersion, "1.2.3");
  EXPECT_EQ(report->operatingSystem, "macos");
  EXPECT_EQ(report->summary, "The previous Tavrelin session ended unexpectedly.");
  EXPECT_EQ(report->technicalDetail, "Unexpected process termination detected during the next launch.");
  EXPECT_EQ(readFile(file("run-in-progress")), next.services.runId.get());
  // The two entries are the report and the new marker, so no temporary file may be left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder()), {}), 2);
}

TEST_F(RunStartup, TwoCrashesKeepTheFirstReport) {
  { Start a(folder(), 1000); }
  { Start b(folder(), 2000); }
  const auto first = readFile(file(crash::kReportFileName));
  // Run b found a's marker, wrote crash-2000 and then ended without endRun too. This start
  // therefore finds both a marker and a report, and must leave the report as it is.
  Start c(folder(), 3000);
  EXPECT_EQ(c.previous, PreviousRun::OlderReportPending);
  EXPECT_EQ(readFile(file(crash::kReportFileName)), first);
  EXPECT_EQ(crash::readPendingReport(folder())->id, "crash-2000");
}

TEST_F(RunStartup, ADamagedPendingReportStillBlocksANewOne) {
  { Start a(folder(), 1000); }
  // The closing brace is missing, so this cannot be parsed. The file's presence alone has to block
  // a new report.
  writeFile(file(crash::kReportFileName), "{\"id\":\"crash-1\"");
  Start b(folder(), 2000);
  EXPECT_EQ(b.previous, PreviousRun::OlderReportPending);
  EXPECT_EQ(readFile(file(crash::kReportFileName)), "{\"id\":\"crash-1\"");
}

TEST_F(RunStartup, UpdateRestartWritesNoReportAndConsumesThePlannedMarker) {
  { Start a(folder(), 1000); }
  // Both markers are now present, and the planned one must win over the crash conclusion. It is
  // used up by that start, so it cannot excuse a later crash.
  writeFile(file("update-restart-planned"), "1500");
  Start b(folder(), 2000);
  EXPECT_EQ(b.previous, PreviousRun::UpdateRestart);
  EXPECT_FALSE(std::filesystem::exists(file(crash::kReportFileName)));
  EXPECT_FALSE(std::filesystem::exists(file("update-restart-planned")));
  EXPECT_EQ(readFile(file("run-in-progress")), b.services.runId.get());
}

TEST_F(RunStartup, APlannedMarkerAfterAnOrderlyExitIsStillConsumed) {
  std::filesystem::create_directories(folder());
  writeFile(file("update-restart-planned"), "1500");
  // With no run marker the planned one has nothing to explain, yet it must still go, or a crash of
  // this run would pass for an update restart.
  Start a(folder(), 2000);
  EXPECT_EQ(a.previous, PreviousRun::EndedInOrder);
  EXPECT_FALSE(std::filesystem::exists(file("update-restart-planned")));
}

TEST_F(RunStartup, NoDataFolderMeansNoFilesAndALazyRunId) {
  CoreServices services;
  EXPECT_EQ(runtime::beginRun(services, std::nullopt, {.installFatalHandlers = false}), std::nullopt);
  EXPECT_FALSE(services.crashDirectory.get());
  const auto id = services.runId.get();
  // The expression counts the characters after the dash. At least 19 are expected here, against 13
  // for an id made by a start with a folder.
  EXPECT_GE(id.size() - id.find('-') - 1, 19u);
  runtime::endRun(services);  // harmless
  EXPECT_TRUE(std::filesystem::is_empty(root.path()));
}

// --- the report file itself -------------------------------------------------

TEST(CrashReportFile, IsCompactJsonWithKeysInOrder) {
  const auto report = crash::makeReport("S", "D\n\"q\"", 7, "0.1.0", "macos");
  EXPECT_EQ(crash::serialise(report),
            R"({"id":"crash-7","occurredAtMs":7,"appVersion":"0.1.0","operatingSystem":"macos","summary":"S","technicalDetail":"D\n\"q\""})");
}

TEST(CrashReportFile, TextsAreCutAtTheirCharacterLimits) {
  std::string summary;
  // The limit counts characters, not bytes: 200 three-byte characters are cut to 180, which is 540
  // bytes, and none is split.
  for (int i = 0; i < 200; ++i) summary += "\xE2\x82\xAC";  // €, three bytes
  std::string detail(5000, 'd');
  // Index 3999 is the 4000th and last character kept. The 'd' after it cannot complete the
  // sequence, so 3999 single bytes plus a three-byte replacement remain.
  detail[3999] = '\xC3';  // a broken sequence right at the cut
  const auto report = crash::makeReport(summary, detail, 1, "v", "macos");
  EXPECT_EQ(report.summary.size(), 180u * 3);
  EXPECT_EQ(report.technicalDetail.size(), 3999u + 3) << "the broken byte becomes one replacement character";
  const auto back = crash::parse(crash::serialise(report));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->summary, report.summary);
}

TEST(CrashReportFile, ADamagedOrPartialReportReadsAsNothing) {
  const std::string good = crash::serialise(crash::makeReport("S", "D", 7, "0.1.0", "macos"));
  // Beyond empty, cut and undecodable text, the rows cover a missing field, a negative time, a
  // time given as text, a numeric id and an array at the top level. One bad field rejects the
  // whole report.
  const std::vector<std::string> damaged = {
      "",
      good.substr(0, good.size() / 2),
      R"({"id":"crash-7","occurredAtMs":7,"appVersion":"0.1.0","operatingSystem":"macos","summary":"S"})",
      R"({"id":"crash-7","occurredAtMs":-7,"appVersion":"0.1.0","operatingSystem":"macos","summary":"S","technicalDetail":"D"})",
      R"({"id":"crash-7","occurredAtMs":"7","appVersion":"0.1.0","operatingSystem":"macos","summary":"S","technicalDetail":"D"})",
      R"({"id":7,"occurredAtMs":7,"appVersion":"0.1.0","operatingSystem":"macos","summary":"S","technicalDetail":"D"})",
      R"(["crash-7"])",
      "\xFF\xFE{}",
  };
  for (const auto& content : damaged) EXPECT_FALSE(crash::parse(content)) << content;
  // The control: the undamaged text parses, so the refusals above come from the damage.
  EXPECT_TRUE(crash::parse(good));
}

}  // namespace
