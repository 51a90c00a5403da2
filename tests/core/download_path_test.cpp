/*
 * Checks how a free name is found in a download folder and how content is saved under it. The
 * plain name is tried first, then the numbered copies, and the first free one is used. A save
 * reports the written path or an error sentence in the same field, so ok must be read to know
 * which it is.
 */
#include "files/download_path.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

using namespace tavrelin::files;
using tavrelin::testing::readFile;
using tavrelin::testing::TempFolder;
using tavrelin::testing::writeFile;

TEST(DownloadPath, NamesFollowTheNumberedSeries) {
  // Number 0 means no suffix, so the first numbered copy is " (1)".
  EXPECT_EQ(downloadFileName("Tavrelin-activity-log", "csv", 0), "Tavrelin-activity-log.csv");
  EXPECT_EQ(downloadFileName("Tavrelin-activity-log", "csv", 1), "Tavrelin-activity-log (1).csv");
  EXPECT_EQ(downloadFileName("Tavrelin-activity-log", "csv", 99), "Tavrelin-activity-log (99).csv");
}

TEST(DownloadPath, ThreeSavesIntoAnEmptyFolderGiveThreeFiles) {
  TempFolder folder;
  std::vector<std::string> saved;
  for (const char* content : {"one", "two", "three"}) {
    auto result = saveToDownloads(folder.path(), "Tavrelin-activity-log", "csv", content, "write failed");
    ASSERT_TRUE(result.ok) << result.pathOrError;
    saved.push_back(result.pathOrError);
  }
  EXPECT_EQ(saved[0], (folder / "Tavrelin-activity-log.csv").string());
  EXPECT_EQ(saved[1], (folder / "Tavrelin-activity-log (1).csv").string());
  EXPECT_EQ(saved[2], (folder / "Tavrelin-activity-log (2).csv").string());
  EXPECT_EQ(readFile(saved[0]), "one");
  EXPECT_EQ(readFile(saved[2]), "three");
}

TEST(DownloadPath, AGapInTheSeriesIsReused) {
  TempFolder folder;
  // The plain name and copy 2 are taken; the search must stop at the gap, not continue after the
  // highest number.
  writeFile(folder / "Report.csv", "x");
  writeFile(folder / "Report (2).csv", "x");
  EXPECT_EQ(availableDownloadPath(folder.path(), "Report", "csv"), folder / "Report (1).csv");
}

TEST(DownloadPath, AllHundredNamesTakenRefusesAndWritesNothing) {
  TempFolder folder;
  // The bound is inclusive: the plain name as 0 plus copies 1 to 99 make the 100 files counted
  // below.
  for (int n = 0; n <= kMaxNumberedCopies; ++n) writeFile(folder / downloadFileName("Tavrelin-activity-log", "csv", n), "old");
  auto result = saveToDownloads(folder.path(), "Tavrelin-activity-log", "csv", "new", "write failed");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.pathOrError, kNoFreeDownloadName);
  EXPECT_EQ(readFile(folder / "Tavrelin-activity-log.csv"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 100);
}

TEST(DownloadPath, ADanglingLinkCountsAsTakenAndIsNeverFollowed) {
  TempFolder folder;
  // The link's target does not exist, so a check that follows links would call Report.csv free,
  // and writing through it would create elsewhere.csv.
  std::filesystem::create_symlink(folder / "elsewhere.csv", folder / "Report.csv");
  auto result = saveToDownloads(folder.path(), "Report", "csv", "data", "write failed");
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.pathOrError, (folder / "Report (1).csv").string());
  EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere.csv"));
}

TEST(DownloadPath, UnresolvedOrUnwritableFolderAnswersItsSentence) {
  // No folder at all has its own fixed sentence, while a folder that cannot be written to gives
  // back the text the caller passed in.
  EXPECT_EQ(saveToDownloads(std::nullopt, "R", "csv", "x", "write failed").pathOrError, kNoDownloadsFolder);
  TempFolder folder;
  auto missing = folder / "no-such-folder";
  auto result = saveToDownloads(missing, "R", "csv", "x", "write failed");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.pathOrError, "write failed");
}
