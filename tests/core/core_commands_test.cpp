/*
 * Runs the core commands through a dispatcher and checks their answers, the files they leave and
 * what they asked of the app. The CoreCommands fixture gives the services temporary folders, a
 * scripted save window, a fixed clock and a recorded exit, and has the dispatcher's work run on
 * new threads; callAndWait brings the result back before a test looks at files or records. Tests
 * set window.answer or swap a service before a call, and fixtures derived from it run the tables
 * of contents, bad arguments and save failures.
 */
#include "commands/core_commands.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "crash/crash_report.h"
#include "temp_folder.h"

using namespace tavrelin;
using tavrelin::testing::readFile;
using tavrelin::testing::TempFolder;
using tavrelin::testing::writeFile;

namespace {

// Only the beginning of an activity report is compared with this line: the table has one accepted
// with nothing but x after it.
const std::string kActivityHeader = R"("Date and time","Category","Action","Detail","Actor")";
const std::string kServiceHeader = R"("Event date","Programme","Item","Status")";
// Contains the "ANSWER DETAILS" line, without which a quiz report is refused.
const std::string kQuizCsv = "\"Quiz\",\"Sunday\"\r\n\"ANSWER DETAILS\"\r\n";

// Goes through unsigned char so that bytes above 127 become 128 to 255; a signed char would turn
// 0xFF into -1, which the PDF commands refuse.
Json bytesOf(const std::string& text) {
  Json array = Json::array();
  for (unsigned char c : text) array.push_back(static_cast<int>(c));
  return array;
}

// Records what the Save As window was asked and answers as told.
struct FakeSaveWindow {
  // Cancelled by default, so a test that sets no answer cannot make a Save As command write a
  // file.
  files::SaveLocation answer{files::SaveLocation::Kind::Cancelled, {}};
  std::vector<files::SaveDialogRequest> asked;
  std::mutex lock;

  // The returned function holds this object by address, so the window must outlive the services it
  // is installed in. It reads answer at call time, which lets a test set it after registration.
  files::AskSaveLocation asker() {
    return [this](const files::SaveDialogRequest& request) {
      // Commands may call from a thread the dispatcher's work runs on; the lock keeps overlapping
      // calls from damaging asked.
      std::lock_guard guard(lock);
      asked.push_back(request);
      return answer;
    };
  }
};

class CoreCommands : public ::testing::Test {
 protected:
  // Each piece of work gets a detached thread that nobody joins, so a test must let callAndWait
  // return before it checks files or records.
  CoreCommands() : dispatcher([](std::function<void()> work) { std::thread(std::move(work)).detach(); }) {
    services.downloadsFolder = [this] { return std::optional(downloads.path()); };
    services.askSaveLocation = window.asker();
    services.exitApp = [this](int code) { exitCodes.push_back(code); };
    // Sample contents in the order CSV, workbook; a later test compares the saved workbook with
    // these bytes.
    services.samples = {"Question,Option A\n", "PK\x03\x04workbook"};
    // A fixed time makes the update marker's content predictable: it must read 1700000000123.
    services.clockMs = [] { return std::uint64_t{1'700'000'000'123}; };
    services.crashDirectory.set(data.path());
    // Tests swap services after this call, so the commands have to read them when they run.
    registerCoreCommands(dispatcher, services);
  }

  // Sends an empty object by default and blocks until the answer is there, also for commands that
  // run on another thread.
  CommandOutcome call(const std::string& name, const Json& args = Json::object()) {
    return dispatcher.callAndWait(name, args);
  }

  // The folders, the window and exitCodes are declared before services and dispatcher, and so
  // destroyed after them, because the callbacks refer to them.
  TempFolder data;
  TempFolder downloads;
  TempFolder chosen;
  FakeSaveWindow window;
  std::vector<int> exitCodes;
  CoreServices services;
  CommandDispatcher dispatcher;
};

// --- content checks, table-driven ------------------------------------------

struct ContentCase {
  // Used unchanged as the test name, so it may hold only letters, digits and underscores and must
  // be unique in the table.
  const char* name;
  const char* command;
  Json args;
  bool accepted;
  const char* refusal;  // when refused
};
// Test names, not raw bytes, in listings.
void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }


// The size is the total, prefix included: 1,500,001 with the 52-byte activity header means
// 1,499,949 fill characters. A size below the prefix length would cut the prefix.
std::string padded(const std::string& prefix, std::size_t size, char fill = 'x') {
  std::string s = prefix;
  s.resize(size, fill);
  return s;
}

// The activity limit is tested from both sides: 1,500,000 bytes pass and 1,500,001 fail. Strings
// with a NUL are built with an explicit length, since a plain literal would end at the NUL and
// lose the very byte under test. A PDF has to end exactly in %%EOF: the ten bytes "%PDF-%%EOF"
// pass, and a line break after the marker fails.
std::vector<ContentCase> contentCases() {
  const std::string pdf = "%PDF-1.7\nbody\n%%EOF";
  return {
      {"ActivityAccepted", "save_activity_log", {{"content", kActivityHeader + "\r\n"}}, true, nullptr},
      {"ActivityExactly16Bytes", "save_activity_log", {{"content", kActivityHeader.substr(0, 16)}}, false,
       "The activity report is not valid."},
      {"ActivityAtLimit", "save_activity_log", {{"content", padded(kActivityHeader, 1'500'000)}}, true, nullptr},
      {"ActivityOneByteTooLong", "save_activity_log", {{"content", padded(kActivityHeader, 1'500'001)}}, false,
       "The activity report is not valid."},
      {"ActivityNulAfterHeader", "save_activity_log", {{"content", kActivityHeader + std::string("\r\n\"a\0b\"", 7)}}, false,
       "The activity report is not valid."},
      {"ActivityWrongHeader", "save_activity_log", {{"content", padded("\"Date\",\"Category\"", 80)}}, false,
       "The activity report is not valid."},
      {"ServiceAccepted", "save_service_report", {{"content", kServiceHeader + ",\"Planned\"\r\n"}}, true, nullptr},
      {"ServiceTooLong", "save_service_report", {{"content", padded(kServiceHeader, 2'000'001)}}, false,
       "The service report is not valid."},
      {"ServiceNul", "save_service_report", {{"content", kServiceHeader + std::string(1, '\0')}}, false,
       "The service report is not valid."},
      {"QuizAccepted", "save_quiz_report", {{"content", kQuizCsv}}, true, nullptr},
      {"QuizEmpty", "save_quiz_report", {{"content", ""}}, false, "The quiz report is not valid."},
      {"QuizWithoutAnswerDetails", "save_quiz_report", {{"content", "\"Quiz\",\"Sunday\"\r\n"}}, false,
       "The quiz report is not valid."},
      {"QuizNul", "save_quiz_report", {{"content", kQuizCsv + std::string(1, '\0')}}, false,
       "The quiz report is not valid."},
      {"QuizTooLong", "save_quiz_report", {{"content", padded(kQuizCsv, 3'000'001)}}, false,
       "The quiz report is not valid."},
      {"QuizPdfAccepted", "save_quiz_report_pdf", {{"bytes", bytesOf(pdf)}}, true, nullptr},
      {"QuizPdfSmallest", "save_quiz_report_pdf", {{"bytes", bytesOf("%PDF-%%EOF")}}, true, nullptr},
      {"QuizPdfLineBreakAfterEof", "save_quiz_report_pdf", {{"bytes", bytesOf(pdf + "\n")}}, false,
       "The PDF quiz report is not valid."},
      {"QuizPdfNotPdf", "save_quiz_report_pdf", {{"bytes", bytesOf("<html>%%EOF")}}, false,
       "The PDF quiz report is not valid."},
      {"QuizPdfByteOutOfRange", "save_quiz_report_pdf", {{"bytes", Json::array({37, 80, 68, 70, 45, 256})}}, false,
       "The PDF quiz report is not valid."},
      {"QuizPdfFractionalByte", "save_quiz_report_pdf", {{"bytes", Json::array({37.5, 80, 68, 70, 45})}}, false,
       "The PDF quiz report is not valid."},
      {"QuizPdfNegativeByte", "save_quiz_report_pdf", {{"bytes", Json::array({-1, 80, 68, 70, 45})}}, false,
       "The PDF quiz report is not valid."},
      {"QuizPdfAsString", "save_quiz_report_pdf", {{"bytes", pdf}}, false, "The PDF quiz report is not valid."},
      {"ServicePdfSingle", "save_service_report_pdf", {{"bytes", bytesOf(pdf)}, {"singleService", true}}, true, nullptr},
      {"ServicePdfSummary", "save_service_report_pdf", {{"bytes", bytesOf(pdf)}, {"singleService", false}}, true,
       nullptr},
      {"ServicePdfWithoutFlag", "save_service_report_pdf", {{"bytes", bytesOf(pdf)}}, false,
       "The PDF service report is not valid."},
      {"ServicePdfBad", "save_service_report_pdf", {{"bytes", bytesOf("%PDF-")}, {"singleService", true}}, false,
       "The PDF service report is not valid."},
      {"SampleCsv", "save_bundled_quiz_sample", {{"format", "csv"}}, true, nullptr},
      {"SampleXlsx", "save_bundled_quiz_sample", {{"format", "xlsx"}}, true, nullptr},
      {"SampleUpperCase", "save_bundled_quiz_sample", {{"format", "CSV"}}, false, "Unsupported sample format."},
      {"SampleTrailingSpace", "save_bundled_quiz_sample", {{"format", "xlsx "}}, false, "Unsupported sample format."},
      {"SampleOtherFormat", "save_bundled_quiz_sample", {{"format", "pdf"}}, false, "Unsupported sample format."},
  };
}

// CoreCommands already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Content : public CoreCommands, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(Content, AcceptsOrRefusesWithItsSentence) {
  const auto& c = GetParam();
  // Only the Save As commands use this path; the others write to the downloads folder and never
  // ask the window.
  window.answer = {files::SaveLocation::Kind::LocalFile, chosen / "out.bin"};
  auto outcome = call(c.command, c.args);
  if (c.accepted) {
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_TRUE(outcome.value.is_string());
  } else {
    // Content must be judged before anything is asked or written, so neither the window nor either
    // folder may show a trace of a refused call.
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, c.refusal);
    EXPECT_TRUE(window.asked.empty()) << "no Save As window for refused content";
    EXPECT_TRUE(std::filesystem::is_empty(downloads.path()));
    EXPECT_FALSE(std::filesystem::exists(chosen / "out.bin"));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Content, ::testing::ValuesIn(contentCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- bad arguments ----------------------------------------------------------

struct Refusal {
  const char* command;
  const char* sentence;
};
// Test names, not raw bytes, in listings.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.command; }


class BadArguments : public CoreCommands, public ::testing::WithParamInterface<Refusal> {};

TEST_P(BadArguments, AnswerTheCommandsOwnSentence) {
  const auto& c = GetParam();
  // Every shape is sent to every command in the table, so one object carries a bad value for all
  // the keys at once. The 5,000,000 characters in the last one are beyond the limits of all three
  // text reports.
  const std::vector<Json> shapes = {
      Json(),                          // null
      Json::array({1, 2, 3}),          // not an object
      Json("content"),                 // a bare string
      Json(42),                        // a number
      Json::object(),                  // missing keys
      Json{{"content", 5}, {"bytes", "x"}, {"format", true}, {"singleService", "yes"}},  // wrong types
      Json{{"content", Json::object()}, {"bytes", Json::object()}, {"format", Json::array()}},
      Json{{"content", std::string(5'000'000, 'a')}, {"bytes", Json::array({Json::array()})}, {"format", std::string(100'000, 'c')}},
  };
  for (const auto& args : shapes) {
    auto outcome = call(c.command, args);
    // The dump is cut to 80 characters, as the last shape would otherwise fill the log with
    // megabytes.
    EXPECT_FALSE(outcome.ok) << args.dump().substr(0, 80);
    EXPECT_EQ(outcome.error, c.sentence) << args.dump().substr(0, 80);
  }
  EXPECT_TRUE(window.asked.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadArguments,
    ::testing::Values(Refusal{"save_activity_log", "The activity report is not valid."},
                      Refusal{"save_service_report", "The service report is not valid."},
                      Refusal{"save_quiz_report", "The quiz report is not valid."},
                      Refusal{"save_quiz_report_pdf", "The PDF quiz report is not valid."},
                      Refusal{"save_service_report_pdf", "The PDF service report is not valid."},
                      Refusal{"save_bundled_quiz_sample", "Unsupported sample format."}),
    [](const auto& info) { return std::string(info.param.command); });

// Null, an array, a string and an object with an unknown key must all succeed with each of the
// five commands: twenty calls.
TEST_F(CoreCommands, ArgumentFreeCommandsIgnoreWhateverIsSent) {
  for (const char* name : {"app_run_id", "get_pending_crash_report", "delete_pending_crash_report",
                           "prepare_for_update_restart", "cancel_update_restart"}) {
    for (const Json& args : {Json(), Json::array({1}), Json("x"), Json{{"unexpected", Json::array()}}}) {
      EXPECT_TRUE(call(name, args).ok) << name;
    }
  }
}

// --- Downloads saves --------------------------------------------------------

TEST_F(CoreCommands, DownloadsSaveAnswersThePathAndWritesTheContent) {
  const std::string content = kServiceHeader + ",\"Planned\"\r\n\"2025-01-05\",\"Morning\",\"Welcome\",\"Done\"\r\n";
  auto outcome = call("save_service_report", {{"content", content}});
  ASSERT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.value, (downloads / "Tavrelin-service-report.csv").string());
  EXPECT_EQ(readFile(downloads / "Tavrelin-service-report.csv"), content);
}

TEST_F(CoreCommands, ThreeActivitySavesTakeTheNextFreeNames) {
  // Existing files are kept and the number goes up from (1), even though the three contents are
  // equal.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(call("save_activity_log", {{"content", kActivityHeader}}).ok);
  for (const char* name : {"Tavrelin-activity-log.csv", "Tavrelin-activity-log (1).csv", "Tavrelin-activity-log (2).csv"}) {
    EXPECT_TRUE(std::filesystem::exists(downloads / name)) << name;
  }
}

TEST_F(CoreCommands, DownloadsSaveFailuresAnswerTheirSentences) {
  services.downloadsFolder = [] { return std::optional<std::filesystem::path>(); };
  EXPECT_EQ(call("save_activity_log", {{"content", kActivityHeader}}).error,
            "Tavrelin could not locate the Downloads folder.");
  // This folder was never created, so the write itself fails. Here the sentence depends on the
  // command, unlike the one for a folder that could not be located.
  services.downloadsFolder = [this] { return std::optional(downloads / "gone"); };
  EXPECT_EQ(call("save_activity_log", {{"content", kActivityHeader}}).error,
            "Tavrelin could not save the activity log.");
  EXPECT_EQ(call("save_service_report", {{"content", kServiceHeader}}).error,
            "Tavrelin could not save the service report.");
}

// --- Save As saves ----------------------------------------------------------

TEST_F(CoreCommands, SaveAsAsksWithTheFixedFilterAndName) {
  // Cancelling keeps the six calls free of files; only the recorded requests matter.
  window.answer = {files::SaveLocation::Kind::Cancelled, {}};
  call("save_quiz_report", {{"content", kQuizCsv}});
  call("save_quiz_report_pdf", {{"bytes", bytesOf("%PDF-%%EOF")}});
  call("save_service_report_pdf", {{"bytes", bytesOf("%PDF-%%EOF")}, {"singleService", true}});
  call("save_service_report_pdf", {{"bytes", bytesOf("%PDF-%%EOF")}, {"singleService", false}});
  call("save_bundled_quiz_sample", {{"format", "csv"}});
  call("save_bundled_quiz_sample", {{"format", "xlsx"}});
  ASSERT_EQ(window.asked.size(), 6u);
  // Rows follow the order of the calls above: filter label, extension, proposed name. The two
  // service PDFs differ only in singleService, where true proposes service-report and false
  // service-summary.
  const std::vector<std::array<std::string, 3>> expected = {
      {"CSV report", "csv", "Tavrelin-quiz-report.csv"},
      {"PDF report", "pdf", "Tavrelin-quiz-report.pdf"},
      {"PDF report", "pdf", "Tavrelin-service-report.pdf"},
      {"PDF report", "pdf", "Tavrelin-service-summary.pdf"},
      {"CSV file", "csv", "Tavrelin-sample-quiz.csv"},
      {"Excel workbook", "xlsx", "Tavrelin-sample-quiz.xlsx"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(window.asked[i].filterLabel, expected[i][0]);
    EXPECT_EQ(window.asked[i].extension, expected[i][1]);
    EXPECT_EQ(window.asked[i].proposedFileName, expected[i][2]);
  }
}

TEST_F(CoreCommands, SaveAsCancelAnswersNullAndWritesNothing) {
  window.answer = {files::SaveLocation::Kind::Cancelled, {}};
  auto outcome = call("save_quiz_report", {{"content", kQuizCsv}});
  EXPECT_TRUE(outcome.ok);
  // A cancelled window is a success with a null value, so the caller can tell it from an error and
  // from a saved path.
  EXPECT_TRUE(outcome.value.is_null());
  EXPECT_TRUE(std::filesystem::is_empty(chosen.path()));
}

TEST_F(CoreCommands, SaveAsToALocalFileReplacesItAndAnswersThePath) {
  // This is 52 bytes against the sample's 12, so a write that did not truncate would leave the old
  // tail behind.
  writeFile(chosen / "mine.xlsx", "an older, longer file that must be replaced entirely");
  window.answer = {files::SaveLocation::Kind::LocalFile, chosen / "mine.xlsx"};
  auto outcome = call("save_bundled_quiz_sample", {{"format", "xlsx"}});
  ASSERT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.value, (chosen / "mine.xlsx").string());
  EXPECT_EQ(readFile(chosen / "mine.xlsx"), services.samples.xlsx);
}

TEST_F(CoreCommands, SaveAsPdfWritesTheExactBytes) {
  std::string pdf = "%PDF-1.4\n";
  // Adds all 256 byte values, among them NUL, CR and LF, which a C string would cut short or a
  // text conversion alter.
  for (int b = 0; b < 256; ++b) pdf.push_back(static_cast<char>(b));
  pdf += "%%EOF";
  window.answer = {files::SaveLocation::Kind::LocalFile, chosen / "r.pdf"};
  ASSERT_TRUE(call("save_quiz_report_pdf", {{"bytes", bytesOf(pdf)}}).ok);
  EXPECT_EQ(readFile(chosen / "r.pdf"), pdf);
}

struct SaveAsFailure {
  const char* name;
  files::SaveLocation::Kind kind;
  const char* command;
  const char* sentence;
};
// Test names, not raw bytes, in listings.
void PrintTo(const SaveAsFailure& c, std::ostream* os) { *os << c.name; }


class SaveAsFailures : public CoreCommands, public ::testing::WithParamInterface<SaveAsFailure> {};

TEST_P(SaveAsFailures, AnswerTheirSentenceAndWriteNothing) {
  const auto& c = GetParam();
  // Only the LocalFile kind needs a path, and its parent folder does not exist, so the write
  // fails. The command must not create that folder either, as chosen has to stay empty.
  window.answer = {c.kind, c.kind == files::SaveLocation::Kind::LocalFile ? chosen / "missing-folder" / "x" : std::filesystem::path()};
  // The sample command reads format, the report command content; both get valid values, so the
  // failure comes from the location.
  Json args = std::string(c.command) == "save_bundled_quiz_sample" ? Json{{"format", "csv"}} : Json{{"content", kQuizCsv}};
  auto outcome = call(c.command, args);
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, c.sentence);
  EXPECT_TRUE(std::filesystem::is_empty(chosen.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveAsFailures,
    ::testing::Values(
        SaveAsFailure{"ReportNotLocal", files::SaveLocation::Kind::NotLocal, "save_quiz_report",
                      "Tavrelin can only save reports to this device."},
        SaveAsFailure{"SampleNotLocal", files::SaveLocation::Kind::NotLocal, "save_bundled_quiz_sample",
                      "Tavrelin can only save samples to this device."},
        SaveAsFailure{"WindowGone", files::SaveLocation::Kind::NoAnswer, "save_quiz_report",
                      "Tavrelin could not open the Save As window."},
        SaveAsFailure{"ReportWriteError", files::SaveLocation::Kind::LocalFile, "save_quiz_report",
                      "Tavrelin could not save the quiz report."},
        SaveAsFailure{"SampleWriteError", files::SaveLocation::Kind::LocalFile, "save_bundled_quiz_sample",
                      "Tavrelin could not save the sample."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreCommands, AThrowingOrMissingSaveWindowCountsAsGone) {
  // An exception from the callback must not escape the command; it gives the same sentence as the
  // NoAnswer kind.
  services.askSaveLocation = [](const files::SaveDialogRequest&) -> files::SaveLocation { throw std::runtime_error("x"); };
  EXPECT_EQ(call("save_quiz_report", {{"content", kQuizCsv}}).error, "Tavrelin could not open the Save As window.");
  // Assigning null empties the std::function, and calling an empty one throws, so the command has
  // to cope with this case as well.
  services.askSaveLocation = nullptr;
  EXPECT_EQ(call("save_quiz_report", {{"content", kQuizCsv}}).error, "Tavrelin could not open the Save As window.");
}

TEST_F(CoreCommands, SaveAsCommandsRunOffTheCallingThread) {
  // Waiting for a Save As answer would block the calling thread; saving to Downloads and quitting
  // ask no window and are not asynchronous.
  EXPECT_TRUE(dispatcher.isAsync("save_quiz_report"));
  EXPECT_TRUE(dispatcher.isAsync("save_bundled_quiz_sample"));
  EXPECT_FALSE(dispatcher.isAsync("save_activity_log"));
  EXPECT_FALSE(dispatcher.isAsync("quit_app"));
}

// --- run identity, quit, markers, crash report ----------------------------

TEST_F(CoreCommands, RunIdIsStableWithinAProcessAndLazilyInNanoseconds) {
  auto first = call("app_run_id");
  auto second = call("app_run_id");
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(first.value, second.value);
  const auto text = first.value.get<std::string>();
  // The id has the form pid-number, and the part before the first dash must be this process.
  EXPECT_EQ(text.substr(0, text.find('-')), std::to_string(::getpid()));
  // Taking away the dash and what precedes it leaves the length of the number: nanoseconds since
  // 1970 take 19 digits, the fixture's millisecond clock only 13.
  EXPECT_GE(text.size() - text.find('-') - 1, 19u) << "nanoseconds when start-up did not fix it";
}

TEST_F(CoreCommands, QuitDeletesTheMarkerAndAsksForExitCodeZero) {
  writeFile(data / "run-in-progress", "1-2");
  auto outcome = call("quit_app", Json("ignored"));
  EXPECT_TRUE(outcome.ok);
  EXPECT_TRUE(outcome.value.is_null());
  EXPECT_FALSE(std::filesystem::exists(data / "run-in-progress"));
  // A single entry of 0 shows that the exit was asked for exactly once.
  EXPECT_EQ(exitCodes, std::vector<int>{0});
}

TEST_F(CoreCommands, UpdateRestartMarkerIsWrittenAndCancelled) {
  ASSERT_TRUE(call("prepare_for_update_restart").ok);
  EXPECT_EQ(readFile(data / "update-restart-planned"), "1700000000123");
  EXPECT_TRUE(call("cancel_update_restart").ok);
  EXPECT_FALSE(std::filesystem::exists(data / "update-restart-planned"));
  // The marker is already gone here; removing what is not there counts as done.
  EXPECT_TRUE(call("cancel_update_restart").ok) << "cancelling twice never fails";
}

TEST_F(CoreCommands, PrepareUpdateRestartFailsWhenTheMarkerCannotBeWritten) {
  std::filesystem::create_directory(data / "update-restart-planned");  // a folder in the way
  EXPECT_EQ(call("prepare_for_update_restart").error, "Tavrelin could not prepare the update restart.");
}

TEST_F(CoreCommands, PendingReportIsReadAndDeleted) {
  // Without a report the value is null, the same as after the deletion at the end.
  EXPECT_TRUE(call("get_pending_crash_report").value.is_null());
  // The time 42 shows up twice in the stored report, as occurredAtMs and in the id crash-42.
  crash::writeReport(data.path(), crash::makeReport("Summary", "Detail", 42, "0.1.0", "linux"));
  auto report = call("get_pending_crash_report");
  ASSERT_TRUE(report.ok);
  EXPECT_EQ(report.value, Json::parse(R"({"id":"crash-42","occurredAtMs":42,"appVersion":"0.1.0",
      "operatingSystem":"linux","summary":"Summary","technicalDetail":"Detail"})"));
  EXPECT_TRUE(call("delete_pending_crash_report").ok);
  EXPECT_FALSE(std::filesystem::exists(data / crash::kReportFileName));
  EXPECT_TRUE(call("delete_pending_crash_report").ok) << "an already deleted report is not an error";
  EXPECT_TRUE(call("get_pending_crash_report").value.is_null());
}

TEST_F(CoreCommands, DeletingAReportThatCannotBeRemovedAnswersTheSentence) {
  // A folder with another folder inside sits where the report file would be. A plain remove could
  // delete an empty folder, so the inner one is what makes the deletion fail.
  std::filesystem::create_directories(data / crash::kReportFileName / "inside");
  EXPECT_EQ(call("delete_pending_crash_report").error, "Tavrelin could not delete the diagnostic report.");
}

TEST(CoreCommandsWithoutDataFolder, BehaveAsTheUnsetCase) {
  // crashDirectory is left unset. Reading a report then yields null, and deleting and cancelling
  // succeed because there is nothing to remove, while preparing an update restart fails for want
  // of a place for the marker. Quitting must still reach exitApp.
  CoreServices services;
  std::vector<int> exits;
  services.exitApp = [&](int code) { exits.push_back(code); };
  CommandDispatcher dispatcher([](std::function<void()> work) { work(); });
  registerCoreCommands(dispatcher, services);
  EXPECT_TRUE(dispatcher.callAndWait("get_pending_crash_report", {}).value.is_null());
  EXPECT_TRUE(dispatcher.callAndWait("delete_pending_crash_report", {}).ok);
  EXPECT_EQ(dispatcher.callAndWait("prepare_for_update_restart", {}).error,
            "Tavrelin could not prepare the update restart.");
  EXPECT_TRUE(dispatcher.callAndWait("cancel_update_restart", {}).ok);
  EXPECT_TRUE(dispatcher.callAndWait("quit_app", {}).ok);
  EXPECT_EQ(exits, std::vector<int>{0});
}

}  // namespace
