/*
 * Checks the update path step by step: ordering versions, parsing the public key, verifying
 * signatures, reading the feed, replacing the installed file, and refusing an install without an
 * offer. The signature tests call the minisign command-line tool through a shell, so the tool must
 * be on the PATH. Their fixture makes two new key pairs and a package before each test; sign()
 * then writes a signature file beside the package and returns its text. Install tests work on
 * plain files in scratch folders and compare the folder's contents afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "update/minisign.h"
#include "update/package_install.h"
#include "update/update_feed.h"
#include "update/updater.h"
#include "update/version_order.h"

using namespace tavrelin;
using namespace tavrelin::update;
using tavrelin::testing::readFile;
using tavrelin::testing::TempFolder;
using tavrelin::testing::writeFile;

namespace {

namespace fs = std::filesystem;

// --- version order ------------------------------------------------------------

struct VersionCase {
  const char* a;
  const char* b;
  // The expected sign of the comparison, or nullopt where compareVersions has to refuse the pair.
  std::optional<int> order;
};

TEST(VersionOrder, Table) {
  // Numeric parts compare as numbers, so beta.2 comes before beta.11 and 1.10.0 after 1.9.9.
  // Absent trailing parts count as zero, which makes 1.2 equal to 1.2.0. A pre-release sorts
  // before its release, and build text after a plus sign has no weight. The last row is well
  // formed, but its first number does not fit in 32 bits and is refused instead of wrapping round.
  const std::vector<VersionCase> cases = {
      {"1.0.0", "1.0.0", 0},        {"1.0.1", "1.0.0", 1},         {"1.0.0", "1.0.1", -1},
      {"1.10.0", "1.9.9", 1},       {"2.0.0", "10.0.0", -1},       {"v1.2.0", "1.2.0", 0},
      {"1.2", "1.2.0", 0},          {"1.2.0.1", "1.2.0", 1},       {"1.0.0-beta", "1.0.0", -1},
      {"1.0.0", "1.0.0-rc.1", 1},   {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},                        {"1.0.0-1", "1.0.0-alpha", -1},
      {"1.0.0+build.5", "1.0.0", 0}, {"0.1.0", "0.0.9", 1},
      {"", "1.0.0", std::nullopt},  {"1.x.0", "1.0.0", std::nullopt}, {"1..0", "1.0.0", std::nullopt},
      {"1.0.0-", "1.0.0", std::nullopt}, {"1.0.0-be ta", "1.0.0", std::nullopt},
      {"99999999999.0.0", "1.0.0", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto order = compareVersions(c.a, c.b);
    // Must be fatal: once both sides agree on having a value, the next line can dereference
    // c.order.
    ASSERT_EQ(order.has_value(), c.order.has_value()) << c.a << " vs " << c.b;
    // Reduces the result to its sign, so a return of 5 would count as 1 and a return of -3 as -1.
    if (order) EXPECT_EQ((*order > 0) - (*order < 0), *c.order) << c.a << " vs " << c.b;
  }
}

// --- signatures made by the minisign tool --------------------------------------

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Lets the shell take a path with spaces as one argument. The path must not contain a single
// quote, which would end the quoting.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

struct KeyPair {
  fs::path publicFile;
  fs::path secretFile;
};

KeyPair makeKey(const TempFolder& folder, const std::string& name) {
  KeyPair pair{folder / (name + ".pub"), folder / (name + ".key")};
  // -W makes a key without a password, so that signing later does not stop at a prompt. EXPECT is
  // used because ASSERT does not compile in a function that returns a value.
  EXPECT_EQ(run("minisign -G -W -p " + quoted(pair.publicFile) + " -s " + quoted(pair.secretFile)), 0)
      << "the minisign tool is needed (scripts/install-deps.sh installs it)";
  return pair;
}

// The .minisig text minisign writes for `file`.
std::string sign(const KeyPair& key, const fs::path& file, const std::string& comment = "timestamp:1 file:pkg") {
  const auto out = fs::path(file.string() + ".minisig");
  // A second signature for the same file goes to the same .minisig path and overwrites the first.
  // Callers therefore keep the returned text, as the test with two signing keys does.
  EXPECT_EQ(run("minisign -S -s " + quoted(key.secretFile) + " -m " + quoted(file) + " -x " + quoted(out) + " -t '" +
                comment + "'"),
            0);
  return readFile(out);
}

// Packs three bytes into a 24-bit number and cuts it into four 6-bit table indexes: "Man" gives
// 19, 22, 5 and 46, which is "TWFu".
std::string base64(const std::string& text) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < text.size(); i += 3) {
    // Without the casts, a byte of 0x80 or more would be negative where char is signed, and its
    // sign bits would push the first index past the table.
    const unsigned n = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8 | (unsigned char)text[i + 2];
    out += {table[n >> 18], table[(n >> 12) & 63], table[(n >> 6) & 63], table[n & 63]};
  }
  // One or two bytes left over are padded with zero bits, and '=' fills the group up to four
  // characters: "M" becomes "TQ==" and "Ma" becomes "TWE=".
  if (i + 1 == text.size()) {
    const unsigned n = (unsigned char)text[i] << 16;
    out += {table[n >> 18], table[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == text.size()) {
    const unsigned n = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8;
    out += {table[n >> 18], table[(n >> 12) & 63], table[(n >> 6) & 63], '='};
  }
  return out;
}

class Signatures : public ::testing::Test {
 protected:
  void SetUp() override {
    trusted = makeKey(folder, "trusted");
    other = makeKey(folder, "other");
    // The literal is split because E is a hex digit and would otherwise join the \x7f escape. The
    // explicit length of 17 covers that byte and the 16 characters after it.
    writeFile(package, std::string("\x7f" "ELF new version\n", 17) + std::string(100'000, 'p'));
    // Parses the Base64 form of the key file. If this fails, the fatal assertion below keeps the
    // test body from running with an unset key.
    const auto parsed = parsePublicKey(base64(readFile(trusted.publicFile)));
    ASSERT_TRUE(parsed.has_value());
    key = *parsed;
  }
  // Declared before package, whose initialiser uses it; members are initialised in order of
  // declaration.
  TempFolder folder;
  KeyPair trusted;
  KeyPair other;
  fs::path package = folder / "package";
  PublicKey key;
};

TEST_F(Signatures, PublicKeyIsReadInEveryForm) {
  const auto file = readFile(trusted.publicFile);
  const auto fromFile = parsePublicKey(file);
  // The key file has a comment line and then the key line. This drops the first, and the next
  // statement cuts off the line end.
  const auto keyLine = file.substr(file.find('\n') + 1);
  const auto fromLine = parsePublicKey(keyLine.substr(0, keyLine.find('\n')));
  ASSERT_TRUE(fromFile && fromLine);
  EXPECT_EQ(fromFile->key, key.key);
  EXPECT_EQ(fromLine->keyId, key.keyId);
  // 152 characters are 38 groups of three bytes, so the key file is 112 to 114 bytes long.
  EXPECT_EQ(base64(file).size(), 152u) << "the build setting is the 152-character Base64 text of the file";
  EXPECT_FALSE(parsePublicKey("").has_value());
  EXPECT_FALSE(parsePublicKey("not a key").has_value());
}

TEST_F(Signatures, ValidSignatureInBothForms) {
  const auto signature = sign(trusted, package);
  EXPECT_EQ(verifyFileSignature(key, package, signature), SignatureCheck::Valid);
  EXPECT_EQ(verifyFileSignature(key, package, base64(signature)), SignatureCheck::Valid);
  EXPECT_EQ(verifySignature(key, readFile(package), base64(signature)), SignatureCheck::Valid);
}

TEST_F(Signatures, RefusesWhatTheTrustedKeyDidNotSign) {
  const auto good = sign(trusted, package);
  const auto byOther = sign(other, package);

  std::string flipped = readFile(package);
  // Changes one bit in the middle of the filler, turning a 'p' into a 'q' while the length stays
  // the same.
  flipped[flipped.size() / 2] ^= 0x01;

  // Another trusted comment under the same signature line.
  const auto commentStart = good.find("\ntrusted comment: ") + 1;
  // The newline in the search above keeps it from matching inside "untrusted comment: " on the
  // first line; the + 1 then steps over that newline to the start of the trusted comment.
  const auto commentEnd = good.find('\n', commentStart);
  std::string retitled = good;
  retitled.replace(commentStart, commentEnd - commentStart, "trusted comment: timestamp:1 file:other");

  // The untrusted comment is not signed: changing it changes nothing.
  std::string reworded = good;
  reworded.replace(0, good.find('\n'), "untrusted comment: something else");

  std::string brokenGlobal = good;
  // Picks the fifth character of the last line, the global signature. Swapping in another Base64
  // letter keeps the text decodable, so the check has to fail on the signature and not on the
  // format.
  brokenGlobal[commentEnd + 5] = brokenGlobal[commentEnd + 5] == 'A' ? 'B' : 'A';

  struct Case {
    const char* name;
    std::string data;
    std::string signature;
    SignatureCheck expected;
  };
  const std::string bytes = readFile(package);
  const std::vector<Case> cases = {
      {"untrusted comment changed", bytes, reworded, SignatureCheck::Valid},
      {"signed by another key", bytes, byOther, SignatureCheck::WrongKey},
      {"one byte flipped", flipped, good, SignatureCheck::BadSignature},
      {"one byte more", bytes + "x", good, SignatureCheck::BadSignature},
      {"trusted comment changed", bytes, retitled, SignatureCheck::BadTrustedComment},
      {"global signature damaged", bytes, brokenGlobal, SignatureCheck::BadTrustedComment},
      {"no signature", bytes, "", SignatureCheck::Malformed},
      {"signature line only", bytes, good.substr(0, commentStart), SignatureCheck::Malformed},
      {"not Base64", bytes, "%%%%", SignatureCheck::Malformed},
  };
  // The plain text and its Base64 form must give the same verdict, including the same reason for a
  // refusal.
  for (const auto& c : cases) {
    EXPECT_EQ(verifySignature(key, c.data, c.signature), c.expected) << c.name;
    EXPECT_EQ(verifySignature(key, c.data, base64(c.signature)), c.expected) << c.name << " (Base64)";
  }
  // The file was intact until now, because the cases above worked on copies in memory. A missing
  // file has its own result, distinct from a bad signature.
  writeFile(package, flipped);
  EXPECT_EQ(verifyFileSignature(key, package, good), SignatureCheck::BadSignature);
  EXPECT_EQ(verifyFileSignature(key, folder / "missing", good), SignatureCheck::Unreadable);
}

// --- the feed ------------------------------------------------------------------

TEST(Feed, OffersOnlyANewerVersionWithAnHttpsPackage) {
  // Builds a feed around the two values the cases vary. The signature is a fixed text, since
  // readFeed is given no key to check it with.
  const auto feed = [](const std::string& version, const std::string& url) {
    return R"({"version":")" + version + R"(","notes":"Fixes","pub_date":"2026-12-01T10:00:00Z",
      "platforms":{"linux-x86_64":{"url":")" + url + R"(","signature":"c2ln"}}})";
  };
  const auto newer = readFeed(feed("1.3.0", "https://example.test/pkg"), "1.2.0", "linux-x86_64");
  ASSERT_TRUE(newer.ok && newer.offer);
  EXPECT_EQ(newer.offer->version, "1.3.0");
  EXPECT_EQ(newer.offer->currentVersion, "1.2.0");
  EXPECT_EQ(newer.offer->body, "Fixes");
  EXPECT_EQ(newer.offer->date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(newer.offer->url, "https://example.test/pkg");

  // No newer version is a normal answer: ok without an offer. The older feed below even has an
  // http address and still passes, so the address matters only for a newer version.
  const auto same = readFeed(feed("1.2.0", "https://example.test/pkg"), "1.2.0", "linux-x86_64");
  EXPECT_TRUE(same.ok);
  EXPECT_FALSE(same.offer);
  const auto older = readFeed(feed("1.1.9", "http://example.test/pkg"), "1.2.0", "linux-x86_64");
  EXPECT_TRUE(older.ok);
  EXPECT_FALSE(older.offer);

  struct Bad {
    const char* name;
    std::string text;
    const char* platform;
  };
  // Each row has one defect in an otherwise newer release, or is no feed at all, and must come
  // back as an error, not as "no update".
  const std::vector<Bad> bad = {
      {"plain http package", feed("1.3.0", "http://example.test/pkg"), "linux-x86_64"},
      {"file package", feed("1.3.0", "file:///etc/passwd"), "linux-x86_64"},
      {"no package for this platform", feed("1.3.0", "https://example.test/pkg"), "darwin-aarch64"},
      {"not a version", feed("latest", "https://example.test/pkg"), "linux-x86_64"},
      {"not JSON", "<html>", "linux-x86_64"},
      {"no signature", R"({"version":"2.0.0","platforms":{"linux-x86_64":{"url":"https://e.test/p"}}})", "linux-x86_64"},
  };
  for (const auto& c : bad) EXPECT_FALSE(readFeed(c.text, "1.2.0", c.platform).ok) << c.name;
}

// --- installing --------------------------------------------------------------------

std::vector<fs::path> entries(const fs::path& folder) {
  std::vector<fs::path> out;
  // The iteration order is unspecified, so comparing the result with a list works only while a
  // single entry is expected.
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename());
  return out;
}

TEST(Install, ReplacesTheExecutableKeepingItsPermissions) {
  TempFolder folder;
  const auto installed = folder / "tavrelin";
  writeFile(installed, "old version");
  // Differs from the mode of a newly written file, which has no execute bits, so the later check
  // shows that the old file's permissions were carried over.
  fs::permissions(installed, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  // The package lives in its own folder, so that the listing of the install folder shows just what
  // the installation left there.
  TempFolder downloads;
  writeFile(downloads / "package", "new version");
  ASSERT_TRUE(installPackage(downloads / "package", installed));
  EXPECT_EQ(readFile(installed), "new version");
  EXPECT_EQ(fs::status(installed).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_EQ(entries(folder.path()), std::vector<fs::path>{"tavrelin"}) << "no staging file is left behind";
}

TEST(Install, AFailureLeavesTheInstalledVersionWhole) {
  TempFolder downloads;
  fs::create_directory(downloads / "a-folder");
  // A package that is missing, and one that cannot be read after the
  // staging copy beside the installed file was already made.
  for (const auto& package : {downloads / "no-such-package", downloads / "a-folder"}) {
    TempFolder folder;
    const auto installed = folder / "tavrelin";
    writeFile(installed, "old version");
    EXPECT_FALSE(installPackage(package, installed)) << package;
    EXPECT_EQ(readFile(installed), "old version") << package;
    EXPECT_EQ(entries(folder.path()), std::vector<fs::path>{"tavrelin"}) << "no staging file is left: " << package;
  }
  TempFolder folder;
  writeFile(downloads / "package", "new version");
  // The target has to exist already: installPackage replaces a file and does not create a first
  // one.
  EXPECT_FALSE(installPackage(downloads / "package", folder / "never-installed")) << "nothing to replace";
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(Updater, InstallsOnlyTheOfferOfTheLastCheck) {
  UpdaterConfig config;
  config.feedUrl = "http://127.0.0.1:9/updates/latest.json";  // not https: never fetched
  config.currentVersion = "1.0.0";
  Updater updater(config);
  EXPECT_FALSE(updater.check().ok);
  // The failed check left no offer, so naming a version is not enough to start an install, and no
  // progress is recorded.
  EXPECT_EQ(updater.install("9.9.9"), InstallOutcome::NoOffer);
  EXPECT_TRUE(updater.progressSince(0).first.empty());
}

}  // namespace
