/*
 * Checks backup validation in two ways: first as a function on raw text, then through the save
 * command that writes the text to a Downloads folder. The table feeds each text to checkBackup and
 * expects either no refusal or the sentence of the first check that fails, in the order size,
 * JSON, format, data, members. The command tests use a temporary folder and work that runs inline,
 * so the answer and the files can be examined as soon as callAndWait returns.
 */
#include "backup/backup_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/core_commands.h"
#include "temp_folder.h"

using namespace tavrelin;
using tavrelin::testing::readFile;
using tavrelin::testing::TempFolder;

namespace {

// Both parts are pasted in as raw text, so a case can supply broken JSON or wrong types. With "{}"
// the result has the default product and schema, the two fixed fields and an empty data object; a
// custom head replaces product and schemaVersion together.
std::string backupWith(const std::string& data, const std::string& head = R"("product":"Tavrelin","schemaVersion":1)") {
  return "{" + head + R"(,"appVersion":"1.0.0","exportedAt":"2026-12-15T10:00:00.000Z","data":)" + data + "}";
}

// A valid backup padded with spaces to exactly `size` bytes.
std::string paddedBackup(std::size_t size) {
  std::string text = backupWith(R"({"tavrelin.theme.v1":"dark"})");
  // Spaces after the closing brace are JSON whitespace, so only the length changes. The size must
  // exceed that of the short text, since resize would otherwise cut it.
  text.resize(size, ' ');
  return text;
}

struct BackupCase {
  const char* name;
  std::string content;
  const char* refusal;  // nullptr: accepted
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// bytes.
void PrintTo(const BackupCase& c, std::ostream* os) { *os << c.name; }

// Rows that break two rules pin the order of the checks: 8,000,001 braces are both too long and
// not JSON, and the size sentence must win.
std::vector<BackupCase> backupCases() {
  return {
      {"Empty data", backupWith("{}"), nullptr},
      {"Every current key", backupWith(R"({"tavrelin.activity.v1":"[]","tavrelin.outputs.v1":"{}",
        "tavrelin.programmes.v1":"[]","tavrelin.reports.v1":"[]","tavrelin.quiz.v1":"{}","tavrelin.settings.v1":"{}",
        "tavrelin.templates.seeded.v1":"true","tavrelin.templates.v1":"[]","tavrelin.theme.v1":"dark",
        "tavrelin.timer-rooms.v1":"[]"})"), nullptr},
      {"Legacy keys and product", backupWith(R"({"morvanta.programmes.v1":"[]","morvanta.theme.v1":"light"})",
                                             R"("product":"Morvanta","schemaVersion":1)"), nullptr},
      {"Quiz keys of an account", backupWith(R"({"tavrelin.quiz.signed-out.v2":"{}","tavrelin.quiz-history.7aigaz.v1":"[]"})"), nullptr},
      {"Exactly the limit", paddedBackup(8'000'000), nullptr},
      // Size comes first: one byte over is refused before it is parsed.
      {"One byte over the limit", paddedBackup(8'000'001), backup::kTooLarge},
      {"Over the limit and not JSON", std::string(8'000'001, '{'), backup::kTooLarge},
      {"Not JSON", "{\"product\":", backup::kNotJson},
      {"Invalid UTF-8", backupWith("{\"tavrelin.theme.v1\":\"\xff\"}"), backup::kNotJson},
      {"An array", "[]", backup::kUnsupportedFormat},
      {"Other product", backupWith("{}", R"("product":"Other","schemaVersion":1)"), backup::kUnsupportedFormat},
      {"Product missing", backupWith("{}", R"("schemaVersion":1)"), backup::kUnsupportedFormat},
      {"Schema as a string", backupWith("{}", R"("product":"Tavrelin","schemaVersion":"1")"), backup::kUnsupportedFormat},
      {"Schema as a fraction", backupWith("{}", R"("product":"Tavrelin","schemaVersion":1.0)"), backup::kUnsupportedFormat},
      {"Schema negative", backupWith("{}", R"("product":"Tavrelin","schemaVersion":-1)"), backup::kUnsupportedFormat},
      {"Schema two", backupWith("{}", R"("product":"Tavrelin","schemaVersion":2)"), backup::kUnsupportedFormat},
      // The format is checked before the data: a bad schema with bad data names the format.
      {"Bad schema and bad data", backupWith(R"({"x":1})", R"("product":"Tavrelin","schemaVersion":"1")"),
       backup::kUnsupportedFormat},
      {"Data missing", R"({"product":"Tavrelin","schemaVersion":1})", backup::kNoData},
      {"Data an array", backupWith("[]"), backup::kNoData},
      {"Data a string", backupWith(R"("{}")"), backup::kNoData},
      {"Member not a string", backupWith(R"({"tavrelin.settings.v1":{"theme":"dark"}})"), backup::kUnsupportedData},
      {"Member a number", backupWith(R"({"tavrelin.reports.v1":1})"), backup::kUnsupportedData},
      {"Key outside the set", backupWith(R"({"tavrelin.account.session.v1":"{}"})"), backup::kUnsupportedData},
      {"Live session key", backupWith(R"({"tavrelin.livesession.v1":"{}"})"), backup::kUnsupportedData},
      {"Current seeding marker", backupWith(R"({"tavrelin.templates.seeded.v2":"true"})"), backup::kUnsupportedData},
      {"Other prefix", backupWith(R"({"other.programmes.v1":"[]"})"), backup::kUnsupportedData},
      {"Quiz scope with a slash", backupWith(R"({"tavrelin.quiz.a/b.v2":"{}"})"), backup::kUnsupportedData},
      {"Quiz scope empty", backupWith(R"({"tavrelin.quiz..v2":"{}"})"), backup::kUnsupportedData},
  };
}

class BackupCheck : public ::testing::TestWithParam<BackupCase> {};

TEST_P(BackupCheck, AnswersTheFirstFailingCheck) {
  const auto& c = GetParam();
  const auto refusal = backup::checkBackup(c.content);
  if (c.refusal == nullptr) {
    // The streamed text is evaluated only when the expectation fails, so the optional is
    // dereferenced only when it holds a refusal.
    EXPECT_FALSE(refusal.has_value()) << *refusal;
  } else {
    // Stops the test on an empty optional, which the next line could not dereference.
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(*refusal, c.refusal);
  }
}

// GoogleTest allows only letters, digits and underscores here, so "One byte over the limit"
// becomes One_byte_over_the_limit. Two names that map to the same text would clash.
INSTANTIATE_TEST_SUITE_P(Cases, BackupCheck, ::testing::ValuesIn(backupCases()), [](const auto& info) {
  std::string name;
  for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

class BackupCommand : public ::testing::Test {
 protected:
  // Work handed to this executor runs at once, on the thread that hands it over.
  BackupCommand() : dispatcher([](std::function<void()> work) { work(); }) {
    services.downloadsFolder = [this] { return std::optional(downloads.path()); };
    registerCoreCommands(dispatcher, services);
  }
  TempFolder downloads;
  CoreServices services;
  CommandDispatcher dispatcher;
};

TEST_F(BackupCommand, WritesTheTextAsGivenUnderAFreeName) {
  // Unusual spacing and key order must survive: the file is never re-encoded.
  const std::string text = backupWith(R"({ "tavrelin.theme.v1" : "dark" ,"morvanta.programmes.v1":"[ ]"})");
  // Takes the plain name, so the command has to move on to "(1)" and leave this file as it is.
  tavrelin::testing::writeFile(downloads / "Tavrelin-backup.json", "earlier");
  const auto outcome = dispatcher.callAndWait("save_tavrelin_backup", {{"content", text}});
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(std::filesystem::path(outcome.value.get<std::string>()).filename(), "Tavrelin-backup (1).json");
  EXPECT_EQ(readFile(downloads / "Tavrelin-backup (1).json"), text);
  EXPECT_EQ(readFile(downloads / "Tavrelin-backup.json"), "earlier");
}

// An array where a string member is expected fails the member check, and the folder must stay
// empty.
TEST_F(BackupCommand, RefusedBackupWritesNothing) {
  const auto outcome =
      dispatcher.callAndWait("save_tavrelin_backup", {{"content", backupWith(R"({"tavrelin.reports.v1":[]})")}});
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, backup::kUnsupportedData);
  EXPECT_TRUE(std::filesystem::is_empty(downloads.path()));
}

TEST_F(BackupCommand, MissingDownloadsFolderIsNamed) {
  // Replaced after registration, so the command has to read the services when it runs. The backup
  // below is valid, which leaves the folder as the only reason to fail.
  services.downloadsFolder = [] { return std::optional<std::filesystem::path>(); };
  const auto outcome = dispatcher.callAndWait("save_tavrelin_backup", {{"content", backupWith("{}")}});
  EXPECT_EQ(outcome.error, "Tavrelin could not locate the Downloads folder.");
}

}  // namespace
