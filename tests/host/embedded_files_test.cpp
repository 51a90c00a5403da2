/*
 * Compares the files built into the program with their originals on disk, and checks which of them
 * a request path is given. Both halves use the same table: find() looks up a path and decompress()
 * restores the content, while resolve() adds the rule that an unmatched path gets the entry page.
 */
#include "embed/embedded_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fixtureFiles.h"
#include "serving/ui_routes.h"

using namespace tavrelin;

namespace {

// The relative path brings its own leading slash, since it is appended to the folder as it stands.
std::string fixture(const std::string& relative) {
  std::ifstream in(std::string(TAVRELIN_FIXTURE_UI) + relative, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(EmbeddedFiles, EveryFileComesBackByteForByte) {
  const auto table = embedded::fixtureFilesTable();
  // A fixed count also catches a file that was embedded without being listed below.
  ASSERT_EQ(table.size(), 4u);
  for (const char* path : {"/index.html", "/assets/app.js", "/assets/noise.bin", "/assets/empty.txt"}) {
    const auto* file = embedded::find(table, path);
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(embedded::decompress(*file), fixture(path)) << path;
  }
}

TEST(EmbeddedFiles, TextIsStoredCompressed) {
  const auto* file = embedded::find(embedded::fixtureFilesTable(), "/index.html");
  ASSERT_NE(file, nullptr);
  EXPECT_LT(file->compressedSize, file->originalSize);
}

TEST(EmbeddedFiles, ADamagedStreamIsRefusedNotTrusted) {
  const auto* real = embedded::find(embedded::fixtureFilesTable(), "/index.html");
  // A copy of the record, so the sizes can be falsified without touching the table.
  embedded::EmbeddedFile damaged = *real;
  damaged.compressedSize /= 2;
  EXPECT_FALSE(embedded::decompress(damaged));
  damaged = *real;
  damaged.originalSize += 10;  // the table promises more than the stream holds
  EXPECT_FALSE(embedded::decompress(damaged));
}

struct RouteCase {
  const char* path;
  const char* served;
  bool fallback;
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.path; }

class Routes : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routes, FilesAreServedAndEverythingElseGetsTheEntryPage) {
  const auto& c = GetParam();
  const auto resolved = serving::resolve(embedded::fixtureFilesTable(), c.path);
  ASSERT_NE(resolved.file, nullptr);
  EXPECT_STREQ(resolved.file->path, c.served);
  EXPECT_EQ(resolved.fallback, c.fallback);
}

// An empty path and "/" mean the entry page itself and do not count as a fallback. Paths are
// matched as written: "..", other letter case and a bare folder name find no file.
INSTANTIATE_TEST_SUITE_P(Table, Routes,
                         ::testing::Values(RouteCase{"/", "/index.html", false},
                                           RouteCase{"", "/index.html", false},
                                           RouteCase{"/index.html", "/index.html", false},
                                           RouteCase{"/assets/app.js", "/assets/app.js", false},
                                           RouteCase{"/display", "/index.html", true},
                                           RouteCase{"/quiz-display", "/index.html", true},
                                           RouteCase{"/assets/../index.html", "/index.html", true},
                                           RouteCase{"/ASSETS/APP.JS", "/index.html", true},
                                           RouteCase{"/assets/", "/index.html", true}));

TEST(Routes, WithoutAnEntryPageNothingIsServed) {
  // With an empty table there is no page to fall back to, so callers must expect a null file.
  EXPECT_EQ(serving::resolve(embedded::FileTable(), "/display").file, nullptr);
}

}  // namespace
