/*
 * Checks the rules around the app's windows: which labels may use shell operations, which labels
 * are valid, how monitors are described, and how window positions are stored. The state tests save
 * to a scratch folder and load the file again, including the move from an earlier location.
 * Damaged input has to cost no more than the records it affects.
 */
#include <gtest/gtest.h>

#include "temp_folder.h"
#include "windows/monitor_records.h"
#include "windows/window_labels.h"
#include "windows/window_state_file.h"

using namespace tavrelin::windows;
using tavrelin::testing::TempFolder;
using tavrelin::testing::writeFile;

TEST(WindowLabels, OnlyTheAppsOwnWindowsMayUseShellOperations) {
  for (const char* allowed : {"main", "tavrelin-display", "stage-display", "tavrelin-output-quiz",
                              "tavrelin-output-output-abc123"}) {
    EXPECT_TRUE(mayUseShellOperations(allowed)) << allowed;
  }
  // Near misses: the match is case-sensitive and anchored at the start. "tavrelin-output" lacks
  // the hyphen and the name that should follow it, and the fixed labels allow no suffix.
  for (const char* refused : {"", "Main", "main2", "tavrelin-output", "tavrelin-displays", "x-tavrelin-output-1",
                              "stage-display-2", "help"}) {
    EXPECT_FALSE(mayUseShellOperations(refused)) << refused;
  }
}

TEST(WindowLabels, NewLabelsAreShortAndPlain) {
  EXPECT_TRUE(isValidLabel("tavrelin-output-stage-display"));
  EXPECT_FALSE(isValidLabel(""));
  EXPECT_FALSE(isValidLabel(std::string(129, 'a')));
  EXPECT_FALSE(isValidLabel("bad label"));
  EXPECT_FALSE(isValidLabel("tavrelin-output-\xC3\xA9"));
}

TEST(MonitorRecords, NamesIdsAndPrimaryFollowThePosition) {
  // The values are system name, x, y, width, height and scale. The monitor at 0,0 is the primary
  // one even though it comes second in the list, and the id is built from x and y.
  const auto records = monitorRecords({{"HDMI-1", 1920, 0, 3840, 2160, 2.0}, {"eDP-1", 0, 0, 2880, 1800, 2.0}});
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["id"], "monitor-1920-0");
  EXPECT_EQ(records[0]["name"], "External Display 0");
  EXPECT_EQ(records[0]["primary"], false);
  EXPECT_EQ(records[0]["width"], 3840);
  EXPECT_EQ(records[0]["scaleFactor"], 2.0);
  EXPECT_EQ(records[1]["id"], "monitor-0-0");
  EXPECT_EQ(records[1]["name"], "Main Display");
  EXPECT_EQ(records[1]["primary"], true);
  EXPECT_EQ(records[1]["systemName"], "eDP-1");
  // A monitor to the left has a negative x, whose minus sign follows the separator and gives two
  // hyphens in a row.
  EXPECT_EQ(monitorRecords({{"left", -1280, 0, 1280, 1024, 1.0}})[0]["id"], "monitor--1280-0");
  // Comparing the dumped text also fixes the order of the keys, which the lookups above cannot
  // show.
  EXPECT_EQ(records[1].dump(), R"({"id":"monitor-0-0","name":"Main Display","width":2880,"height":1800,)"
                               R"("scaleFactor":2.0,"x":0,"y":0,"primary":true,"systemName":"eDP-1"})");
}

TEST(WindowStateFile, RoundTripsEveryLabel) {
  TempFolder folder;
  const WindowStates states = {{"main", {10, 20, 1300, 900, true, false, true, true}},
                               {"tavrelin-output-a", {1920, 0, 1920, 1080, false, true, true, false}}};
  // The "cfg" folder does not exist yet, so saving has to create it.
  ASSERT_TRUE(saveWindowStates(folder / "cfg" / kWindowStateFileName, states));
  const auto back = loadWindowStates(folder / "cfg" / kWindowStateFileName);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back.at("main").width, 1300);
  EXPECT_TRUE(back.at("main").maximised);
  EXPECT_TRUE(back.at("tavrelin-output-a").fullScreen);
  EXPECT_FALSE(back.at("tavrelin-output-a").decorated);
}

TEST(WindowStateFile, LivesInTheApplicationDataFolderOnEveryPlatform) {
  // The folders each platform's standard paths give for the data folder.
  for (const char* dataFolder : {"/Users/op/Library/Application Support/com.morvanta.desktop",
                                 "/home/op/.local/share/com.morvanta.desktop",
                                 "C:/Users/op/AppData/Roaming/com.morvanta.desktop"}) {
    // Builds a path from text alone, so folders of other platforms can be tried without existing
    // here.
    const auto file = windowStateFileIn(dataFolder);
    EXPECT_EQ(file.parent_path(), std::filesystem::path(dataFolder));
    EXPECT_EQ(file.filename(), ".window-state.json");
    EXPECT_EQ(file.string().find("Preferences"), std::string::npos);
  }
}

TEST(WindowStateFile, AnEarlierFileInTheConfigurationFolderMovesOnce) {
  TempFolder folder;
  const auto earlier = folder / "Preferences" / "com.morvanta.desktop" / kWindowStateFileName;
  const auto file = windowStateFileIn(folder / "Application Support" / "com.morvanta.desktop");
  ASSERT_TRUE(saveWindowStates(earlier, {{"main", {10, 20, 1300, 900, false, false, true, true}}}));
  ASSERT_TRUE(adoptEarlierWindowStateFile(earlier, file));
  EXPECT_EQ(loadWindowStates(file).at("main").width, 1300);
  // The file was moved and not copied; a second call finds no earlier file unless one is written
  // again, as happens next.
  EXPECT_FALSE(std::filesystem::exists(earlier));

  // The data folder's own file is never replaced by an older one.
  ASSERT_TRUE(saveWindowStates(earlier, {{"main", {0, 0, 1000, 700, false, false, true, true}}}));
  // True means that a state file is in place at the new location, not that something was moved:
  // the width below is still 1300, not 1000.
  EXPECT_TRUE(adoptEarlierWindowStateFile(earlier, file));
  EXPECT_EQ(loadWindowStates(file).at("main").width, 1300);
  // Nothing to move and nothing there: no file.
  EXPECT_FALSE(adoptEarlierWindowStateFile(folder / "none" / kWindowStateFileName, folder / "empty" / kWindowStateFileName));
}

TEST(WindowStateFile, DamagedFilesAndRecordsAreSkipped) {
  EXPECT_TRUE(parseWindowStates("{not json").empty());
  EXPECT_TRUE(parseWindowStates("[1,2]").empty());
  // Records are judged one by one, so "main" survives its bad neighbours. A negative size, a
  // number far beyond 32 bits, a coordinate given as text and a value that is no object each drop
  // just their own entry.
  const auto states = parseWindowStates(R"({
    "main": {"x": 5, "y": 6, "width": 1200, "height": 800},
    "negative": {"x": 0, "y": 0, "width": -5, "height": 800},
    "huge": {"x": 0, "y": 0, "width": 1e12, "height": 800},
    "text": {"x": "0", "y": 0, "width": 10, "height": 10},
    "notAnObject": 3})");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states.at("main").x, 5);
  // The record has no such field, so a missing flag reads as false.
  EXPECT_FALSE(states.at("main").maximised);
  TempFolder folder;
  // A missing file, as on a first start, gives an empty result and no error.
  EXPECT_TRUE(loadWindowStates(folder / "missing.json").empty());
}
