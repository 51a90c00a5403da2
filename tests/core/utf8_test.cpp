/*
 * Checks that cutting text to a number of characters keeps UTF-8 sequences whole, and that bytes
 * which are not valid UTF-8 are replaced one by one.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

using tavrelin::text::sanitise;
using tavrelin::text::truncateCharacters;

namespace {

struct TruncateCase {
  // Also becomes the suffix of the test's name, so it must be unique and made of letters, digits
  // or underscores.
  const char* name;
  std::string input;
  std::size_t limit;
  std::string expected;
};
// Test names, not raw bytes, in listings.
void PrintTo(const TruncateCase& c, std::ostream* os) { *os << c.name; }


class Truncate : public ::testing::TestWithParam<TruncateCase> {};

TEST_P(Truncate, KeepsWholeCharacters) {
  const auto& c = GetParam();
  EXPECT_EQ(truncateCharacters(c.input, c.limit), c.expected);
}

// U+FFFD in UTF-8, put in once per bad byte: an unfinished sequence of two bytes gives two of
// them.
const std::string kReplacement = "\xEF\xBF\xBD";

// The limit counts characters, not bytes: "ab" and a two-byte letter fit a limit of 3 and take
// four bytes. A replacement counts as a character too, so four bad bytes with limit 1 leave one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Truncate,
    ::testing::Values(
        TruncateCase{"ShortTextUnchanged", "abc", 5, "abc"},
        TruncateCase{"AsciiCut", "abcdef", 3, "abc"},
        TruncateCase{"TwoByteAtCut", "ab\xC3\xA9z", 3, "ab\xC3\xA9"},
        TruncateCase{"ThreeByteAtCut", "a\xE2\x82\xAC\xE2\x82\xAC", 2, "a\xE2\x82\xAC"},
        TruncateCase{"FourByteAtCut", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 1, "\xF0\x9F\x98\x80"},
        TruncateCase{"LoneContinuationByte", "a\x80" "b", 3, "a" + kReplacement + "b"},
        TruncateCase{"TruncatedSequenceAtEnd", "ab\xE2\x82", 10, "ab" + kReplacement + kReplacement},
        TruncateCase{"OverlongSlash", "\xC0\xAF", 5, kReplacement + kReplacement},
        TruncateCase{"Surrogate", "\xED\xA0\x80", 5, kReplacement + kReplacement + kReplacement},
        TruncateCase{"BeyondUnicode", "\xF4\x90\x80\x80", 1, kReplacement},
        TruncateCase{"EmptyInput", "", 180, ""},
        TruncateCase{"ZeroLimit", "abc", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8, TwoHundredCharactersBecome180WithoutSplitting) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "\xC3\xA9";  // é, two bytes each
  const auto cut = truncateCharacters(text, 180);
  EXPECT_EQ(cut.size(), 360u);
  // Text that sanitise leaves alone has no broken sequence at the cut.
  EXPECT_EQ(sanitise(cut), cut);
}

TEST(Utf8, SanitiseKeepsValidTextAndReplacesEveryBadByte) {
  EXPECT_EQ(sanitise("Grüße \xE2\x80\x94 ok"), "Grüße \xE2\x80\x94 ok");
  EXPECT_EQ(sanitise("\xFF\xFE"), kReplacement + kReplacement);
}

}  // namespace
