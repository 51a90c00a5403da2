/*
 * Checks the rules a room applies to a client's message: who may send which type, how ids are
 * spelt, what an envelope and its payload may hold, and how often a message or a link may come
 * through. Most message tests build a valid envelope with the helpers, spoil one thing, pass it
 * through JSON text and hand it to validate_client_message. The session and the time come from
 * fixed constants, so the limits can be tested to the millisecond. ReplayGuard and RateLimiter
 * keep state between calls, so the order of calls inside their tests matters.
 */
#include "collaboration/message_checks.h"

#include <gtest/gtest.h>

#include <cctype>

#include <functional>

#include "collaboration/identifiers.h"
#include "envelopes.h"

namespace tavrelin::collaboration {
namespace {

using namespace testing;
using nlohmann::json;

// Has the same shape as the tokens checked further down: 32 lowercase hex digits.
const std::string kSession = "0123456789abcdef0123456789abcdef";
// Envelopes are stamped with this time and the validation context uses it as the present, so a row
// that leaves sentAtMs alone is exactly zero milliseconds old.
constexpr std::int64_t kNow = 1'800'000'000'000;

ValidationContext context() { return ValidationContext{kSession, kNow}; }

// The room only ever checks what it parsed from a frame's text.
json as_received(const json& message) { return json::parse(message.dump()); }

TEST(RoleTable, MatchesEveryRoleAndType) {
  struct Row {
    const char* type;
    // The rows below fill these by position, so the order here must stay media, pastor, protocol,
    // observer.
    bool media, pastor, protocol, observer;
  };
  // Media decides on timing and reorders, while pastor and protocol ask for them. From "join" down
  // no role may send the type, and "made-up" shows that an unknown type is refused as well.
  const Row rows[] = {
      {"snapshot", true, false, false, false},
      {"request-snapshot", true, true, true, true},
      {"heartbeat", true, true, true, true},
      {"timing-request", true, true, true, false},
      {"timing-decision", true, false, false, false},
      {"operational-message", true, true, true, false},
      {"programme-reorder-request", false, true, true, false},
      {"programme-reorder-decision", true, false, false, false},
      {"join", false, false, false, false},
      {"joined", false, false, false, false},
      {"heartbeat-ack", false, false, false, false},
      {"access-revoked", false, false, false, false},
      {"session-ended", false, false, false, false},
      {"error", false, false, false, false},
      {"made-up", false, false, false, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(role_can_send("media", row.type), row.media) << row.type;
    EXPECT_EQ(role_can_send("pastor", row.type), row.pastor) << row.type;
    EXPECT_EQ(role_can_send("protocol", row.type), row.protocol) << row.type;
    EXPECT_EQ(role_can_send("observer", row.type), row.observer) << row.type;
    // Role names are matched with their case, so a capital letter makes a role unknown, even for
    // types that "media" may send.
    EXPECT_FALSE(role_can_send("Media", row.type)) << row.type;
  }
}

// Four layouts count: bare digits, hyphenated, hyphenated in braces, and hyphenated after
// "urn:uuid:". Hex digits may be in either case.
TEST(UuidText, AcceptsEveryStandardForm) {
  for (const char* text : {"67e5504410b1426f9247bb680e5fe0c8", "67e55044-10b1-426f-9247-bb680e5fe0c8",
                           "67E55044-10B1-426F-9247-BB680E5FE0C8", "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
                           "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8"})
    EXPECT_TRUE(parses_as_uuid(text)) << text;
  // Near misses: 31 digits, a trailing space, underscores for hyphens, bare digits inside braces
  // or after the urn prefix, a "g" as the last digit, and an opening brace that is not closed.
  for (const char* text : {"", "abc", "67e5504410b1426f9247bb680e5fe0c", "67e55044-10b1-426f-9247-bb680e5fe0c8 ",
                           "67e55044_10b1_426f_9247_bb680e5fe0c8", "{67e5504410b1426f9247bb680e5fe0c8}",
                           "67e55044-10b1-426f-9247-bb680e5fe0cg", "urn:uuid:67e5504410b1426f9247bb680e5fe0c8",
                           "{67e55044-10b1-426f-9247-bb680e5fe0c8"})
    EXPECT_FALSE(parses_as_uuid(text)) << text;
}

// A pin is the first four bytes of a UUID read as one big-endian number, modulo 1,000,000, padded
// with zeros to six digits. Read the other way round, {0, 0, 0, 16} would give 268435456 and the
// pin 435456.
TEST(RoomIdentifiers, TokensArePlainLowercaseHexAndPinsKeepLeadingZeros) {
  const std::string t = token();
  EXPECT_EQ(t.size(), 32u);
  EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(token(), t);
  // 0x00000010 = 16 -> "000016"; 0xFFFFFFFF = 4294967295 -> 967295.
  EXPECT_EQ(pin_from_uuid(UuidBytes{0, 0, 0, 16}), "000016");
  EXPECT_EQ(pin_from_uuid(UuidBytes{0xFF, 0xFF, 0xFF, 0xFF}), "967295");
  EXPECT_EQ(pin_from_uuid(UuidBytes{0x00, 0x0F, 0x42, 0x40}), "000000");  // exactly 1,000,000
  // This pin is random, so only its shape can be checked: six characters, all of them digits.
  const std::string pin = session_pin();
  EXPECT_EQ(pin.size(), 6u);
  EXPECT_EQ(pin.find_first_not_of("0123456789"), std::string::npos);
  const UuidBytes uuid = random_uuid();
  // A random UUID carries its version, 4, in the upper half of byte 6 and the variant bits 10 at
  // the top of byte 8; the rest may be anything.
  EXPECT_EQ(uuid[6] >> 4, 4);
  EXPECT_EQ(uuid[8] >> 6, 2);
}

// A value that is merely the start of the other does not match, and an empty value does not match
// a non-empty one.
TEST(Secrets, CompareWholeValues) {
  EXPECT_TRUE(secrets_equal("012345", "012345"));
  EXPECT_FALSE(secrets_equal("012345", "012346"));
  EXPECT_FALSE(secrets_equal("012345", "01234"));
  EXPECT_FALSE(secrets_equal("", "0"));
}

// One valid message per allowed shape, then one spoiling edit per rule.
struct Case {
  const char* name;
  const char* role;
  // Called when the row is checked, not when the table is made, so a row costs nothing until its
  // turn.
  std::function<json()> build;
  bool accepted;
};

// The id is made once and kept for the whole run. A request names its sender a second time in
// requestedBy, and the two must agree, so a new id on each call would make the valid rows fail.
std::string device() {
  static const std::string id = fresh_uuid();
  return id;
}

// The message is taken by value, so the edit lands on a copy and the caller's message stays valid.
json with(json message, const json::json_pointer& at, json value) {
  message[at] = std::move(value);
  return message;
}

// Erasing needs the object that holds the key, so the pointer names the parent and the key comes
// separately: "/payload/request" and "adjustmentMs".
json without(json message, const std::string& parent_pointer, const std::string& key) {
  message[json::json_pointer(parent_pointer)].erase(key);
  return message;
}

// Wraps a payload in an envelope with the right session, sender and time, so a refusal comes from
// the payload, the role or a later edit. The payload itself is not checked here.
json valid(json payload) { return envelope(kSession, device(), std::move(payload), kNow); }

std::vector<Case> cases() {
  using P = json::json_pointer;
  // The default of -300000 lies well inside the limit of 3600000 either way. The rows outlive this
  // function, so their builders copy tr and msg; captured by reference they would dangle.
  const auto tr = [](std::int64_t ms = -300000) { return valid(timing_request(kSession, device(), "pastor", ms)); };
  // The sender's role inside the message is fixed to protocol, which is why the same message sent
  // as pastor is refused. Length is counted before any trimming: two spaces and 279 letters make
  // 281 characters, one too many.
  const auto msg = [](const std::string& text) { return valid(team_message(kSession, device(), "protocol", text)); };
  // Limits are tested in pairs, the last accepted value beside the first refused one. Where a row
  // is refused, it should break a single rule, or it would still pass after that rule was lost.
  return {
      {"timing request", "pastor", [=] { return tr(); }, true},
      {"envelope name", "pastor", [=] { return with(tr(), P("/morvanta"), "Collaboration"); }, false},
      {"version 1.0", "pastor", [=] { return with(tr(), P("/protocolVersion"), 1.0); }, false},
      {"version 2", "pastor", [=] { return with(tr(), P("/protocolVersion"), 2); }, false},
      {"version text", "pastor", [=] { return with(tr(), P("/protocolVersion"), "1"); }, false},
      {"other session", "pastor", [=] { return with(tr(), P("/sessionId"), "ffffffffffffffffffffffffffffffff"); }, false},
      {"message id not uuid", "pastor", [=] { return with(tr(), P("/messageId"), "not-a-uuid-at-all"); }, false},
      {"message id braced", "pastor", [=] { return with(tr(), P("/messageId"), "{" + fresh_uuid() + "}"); }, true},
      {"sender not uuid", "pastor", [=] { return with(tr(), P("/senderDeviceId"), 42); }, false},
      {"sent 300000 behind", "pastor", [=] { return with(tr(), P("/sentAtMs"), kNow - 300000); }, true},
      {"sent 300001 behind", "pastor", [=] { return with(tr(), P("/sentAtMs"), kNow - 300001); }, false},
      {"sent 300000 ahead", "pastor", [=] { return with(tr(), P("/sentAtMs"), kNow + 300000); }, true},
      {"sent 300001 ahead", "pastor", [=] { return with(tr(), P("/sentAtMs"), kNow + 300001); }, false},
      {"sent fractional", "pastor", [=] { return with(tr(), P("/sentAtMs"), static_cast<double>(kNow) + 0.5); }, false},
      {"sent negative", "pastor", [=] { return with(tr(), P("/sentAtMs"), -1); }, false},
      {"payload not object", "pastor", [=] { return with(tr(), P("/payload"), json::array()); }, false},
      {"type not string", "pastor", [=] { return with(tr(), P("/payload/type"), 3); }, false},
      {"observer timing request", "observer", [=] { return valid(timing_request(kSession, device(), "observer")); }, false},
      {"observer request-snapshot", "observer", [] { return valid(bare("request-snapshot")); }, true},
      {"unknown role", "operator", [] { return valid(bare("heartbeat")); }, false},
      {"reserved join", "media", [] { return valid(bare("join")); }, false},
      {"adjustment 3600000", "pastor", [=] { return tr(3600000); }, true},
      {"adjustment -3600000", "pastor", [=] { return tr(-3600000); }, true},
      {"adjustment 3600001", "pastor", [=] { return tr(3600001); }, false},
      {"adjustment -3600001", "pastor", [=] { return tr(-3600001); }, false},
      {"adjustment missing", "pastor", [=] { return without(tr(), "/payload/request", "adjustmentMs"); }, false},
      {"adjustment text", "pastor", [=] { return with(tr(), P("/payload/request/adjustmentMs"), "300000"); }, false},
      {"request other session", "pastor", [=] { return with(tr(), P("/payload/request/sessionId"), "x"); }, false},
      {"request not pending", "pastor", [=] { return with(tr(), P("/payload/request/status"), "approved"); }, false},
      {"requester other device", "pastor",
       [=] { return with(tr(), P("/payload/request/requestedBy/deviceId"), fresh_uuid()); }, false},
      {"requester other role", "pastor", [=] { return with(tr(), P("/payload/request/requestedBy/role"), "media"); },
       false},
      {"request missing", "pastor", [=] { return without(tr(), "/payload", "request"); }, false},
      {"decision approve", "media", [] { return valid(decision("timing-decision", fresh_uuid())); }, true},
      {"decision counter", "media", [] { return valid(decision("timing-decision", fresh_uuid(), "counter")); }, true},
      {"decision maybe", "media", [] { return valid(decision("timing-decision", fresh_uuid(), "maybe")); }, false},
      {"decision id not uuid", "media", [] { return valid(decision("timing-decision", "req-1")); }, false},
      {"pastor decides timing", "pastor", [] { return valid(decision("timing-decision", fresh_uuid())); }, false},
      {"message 280 characters", "protocol", [=] { return msg(std::string(280, 'a')); }, true},
      {"message 280 multibyte characters", "protocol",
       [=] {
         std::string text;
         // Each character takes two bytes, so the text is 560 bytes long and still accepted: the
         // limit of 280 counts characters, not bytes.
         for (int i = 0; i < 280; ++i) text += "\xC3\xA9";  // é
         return msg(text);
       },
       true},
      {"message 281 characters", "protocol", [=] { return msg(std::string(281, 'a')); }, false},
      {"message 280 with leading spaces", "protocol", [=] { return msg("  " + std::string(279, 'a')); }, false},
      {"message only spaces", "protocol", [=] { return msg("   \t\n"); }, false},
      {"message only no-break spaces", "protocol", [=] { return msg("\xC2\xA0\xE3\x80\x80"); }, false},
      {"message empty", "protocol", [=] { return msg(""); }, false},
      {"message from other role", "pastor", [=] { return msg("hello"); }, false},
      {"message urgent missing", "protocol", [=] { return without(msg("hi"), "/payload/message", "urgent"); }, false},
      {"message ack not boolean", "protocol",
       [=] { return with(msg("hi"), P("/payload/message/requiresAcknowledgement"), 0); }, false},
      {"message id not uuid", "protocol", [=] { return with(msg("hi"), P("/payload/message/id"), "m1"); }, false},
      {"message other session", "protocol", [=] { return with(msg("hi"), P("/payload/message/sessionId"), "x"); },
       false},
      {"observer message", "observer", [] { return valid(team_message(kSession, device(), "observer", "hi")); }, false},
      {"reorder by pastor", "pastor", [] { return valid(reorder_request(kSession, device(), "pastor")); }, true},
      {"reorder by media", "media", [] { return valid(reorder_request(kSession, device(), "media")); }, false},
      {"reorder decision by media", "media", [] { return valid(decision("programme-reorder-decision", fresh_uuid())); },
       true},
      {"reorder decision by pastor", "pastor",
       [] { return valid(decision("programme-reorder-decision", fresh_uuid())); }, false},
      {"reorder 100 ids", "protocol",
       [] {
         json ids = json::array();
         // The ids must differ from one another, since a repeated id is refused whatever the
         // length of the list.
         for (int i = 0; i < 100; ++i) ids.push_back("lsi-" + std::to_string(i));
         return valid(reorder_request(kSession, device(), "protocol", ids));
       },
       true},
      {"reorder 101 ids", "protocol",
       [] {
         json ids = json::array();
         // All 101 ids are distinct and short, so the length of the list is the one reason left to
         // refuse it.
         for (int i = 0; i < 101; ++i) ids.push_back("lsi-" + std::to_string(i));
         return valid(reorder_request(kSession, device(), "protocol", ids));
       },
       false},
      {"reorder no ids", "protocol", [] { return valid(reorder_request(kSession, device(), "protocol", json::array())); },
       false},
      {"reorder empty id", "protocol",
       [] { return valid(reorder_request(kSession, device(), "protocol", json::array({"a", ""}))); }, false},
      {"reorder 129-byte id", "protocol",
       [] { return valid(reorder_request(kSession, device(), "protocol", json::array({std::string(129, 'x')}))); },
       false},
      {"reorder duplicate id", "protocol",
       [] { return valid(reorder_request(kSession, device(), "protocol", json::array({"a", "b", "a"}))); }, false},
      {"reorder id not string", "protocol",
       [] { return valid(reorder_request(kSession, device(), "protocol", json::array({"a", 2}))); }, false},
      {"snapshot by media has no payload check", "media", [] { return valid(bare("snapshot")); }, true},
      {"not an object", "media", [] { return json::array({1, 2}); }, false},
  };
}

// Each message goes through text and back first, so numbers reach the checks in the type the JSON
// reader gives them.
TEST(ValidateClientMessage, AppliesEveryRuleInTurn) {
  for (const Case& c : cases()) {
    // A new guard for each row keeps the verdict independent of the ids seen in earlier rows.
    ReplayGuard guard;
    EXPECT_EQ(validate_client_message(c.role, as_received(c.build()), context(), guard), c.accepted) << c.name;
  }
}

// How the number is spelt on the wire matters: the reader turns some
// spellings into floating point and some into integers.
TEST(ValidateClientMessage, AdjustmentMustBeAWholeNumberWithinAnHour) {
  struct Row {
    const char* written;
    bool accepted;
  };
  // A whole value may be written as floating point: 3.6e6 is 3600000 and passes. Numbers too large
  // for 64 bits are read as floating point and must be refused before they are converted. The last
  // one, 18446744073709551615, still fits an unsigned 64-bit integer; forced into a signed one it
  // would become -1 and look like a valid adjustment.
  const Row rows[] = {
      {"300000", true},         {"-300000", true},          {"0", true},
      {"3600000.0", true},      {"3.6e6", true},            {"-3600000.0", true},
      {"3600001.0", false},     {"1e7", false},             {"1e308", false},
      {"-1e308", false},        {"99999999999999999999", false}, {"-99999999999999999999", false},
      {"300000.5", false},      {"0.1", false},             {"18446744073709551615", false},
  };
  for (const Row& row : rows) {
    std::string text = valid(timing_request(kSession, device(), "pastor", 123456789)).dump();
    // kSession contains the same nine digits, so the search must meet the adjustment first. It
    // does because json writes keys in alphabetical order: payload comes before the envelope's
    // sessionId, and adjustmentMs before the request's own. The edit is made in the text because a
    // json value would not keep the spelling.
    text.replace(text.find("123456789"), 9, row.written);
    const json message = json::parse(text);
    ReplayGuard guard;
    EXPECT_EQ(validate_client_message("pastor", message, context(), guard), row.accepted) << row.written;
  }
}

TEST(ValidateClientMessage, NestingDeeperThanTheLimitIsRefusedUnparsed) {
  // The text opens an object, an array, an object and an array, which makes four levels. The limit
  // is inclusive, so 4 passes and 3 does not.
  EXPECT_TRUE(nesting_within(R"({"a":[{"b":[1]}]})", 4));
  EXPECT_FALSE(nesting_within(R"({"a":[{"b":[1]}]})", 3));
  // Brackets inside strings, escaped quotes included, are text.
  EXPECT_TRUE(nesting_within(R"({"a":"[[[[\"[[[["})", 1));
  // The check works on the raw text, so input this deep is turned away without a parser having to
  // descend into it.
  EXPECT_FALSE(nesting_within(std::string(16249, '[') + std::string(16249, ']'), 16));
  EXPECT_TRUE(nesting_within(std::string(16, '[') + std::string(16, ']'), 16));
}

TEST(ValidateClientMessage, TheSameMessageIsAcceptedOnce) {
  ReplayGuard guard;
  const json message = as_received(valid(bare("heartbeat")));
  EXPECT_TRUE(validate_client_message("observer", message, context(), guard));
  EXPECT_FALSE(validate_client_message("observer", message, context(), guard));
  // A refused message does not use up its id.
  json other = valid(bare("heartbeat"));
  // This is 400000 ms old, 100000 past what is allowed. The id stays the same through both edits,
  // so the acceptance below shows that the refusal did not record it.
  other["sentAtMs"] = kNow - 400000;
  EXPECT_FALSE(validate_client_message("observer", as_received(other), context(), guard));
  other["sentAtMs"] = kNow;
  EXPECT_TRUE(validate_client_message("observer", as_received(other), context(), guard));
}

TEST(ValidateClientMessage, EverySpellingOfAnIdIsTheSameMessage) {
  ReplayGuard guard;
  json message = valid(bare("heartbeat"));
  // The envelope's id is taken as hyphenated text; the braced and urn spellings below are valid
  // only around that form.
  const std::string id = message["messageId"];
  std::string upper = id, simple;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char c : id)
    if (c != '-') simple.push_back(c);
  EXPECT_TRUE(validate_client_message("observer", as_received(message), context(), guard));
  // Braces, capitals and bare digits are valid spellings in themselves, so those refusals come
  // from the id having been seen. Comparing the raw text would let one message through once per
  // spelling.
  for (const std::string& respelt : {upper, "{" + id + "}", "{" + upper + "}", simple, "urn:uuid:" + id, "URN:UUID:" + upper}) {
    message["messageId"] = respelt;
    EXPECT_FALSE(validate_client_message("observer", as_received(message), context(), guard)) << respelt;
  }
}

TEST(CanonicalUuid, OneFormForEverySpelling) {
  const std::string id = "0f8e2b7a-3c4d-4e5f-8a9b-0c1d2e3f4a5b";
  // Whatever the spelling, the result is lowercase and hyphenated, without braces or prefix.
  for (const std::string& spelling :
       {id, std::string("0F8E2B7A-3C4D-4E5F-8A9B-0C1D2E3F4A5B"), std::string("{0f8e2b7a-3c4d-4e5f-8a9b-0c1d2e3f4a5b}"),
        std::string("0f8e2b7a3c4d4e5f8a9b0c1d2e3f4a5b"), std::string("urn:uuid:0F8E2B7A-3c4d-4e5f-8a9b-0c1d2e3f4a5b")})
    EXPECT_EQ(canonical_uuid(spelling), id) << spelling;
  // Text that is not a UUID gives no value at all, so a caller has to check the result before
  // using it.
  for (const char* not_an_id : {"", "abc", "{0f8e2b7a3c4d4e5f8a9b0c1d2e3f4a5b}", "urn:uuid:0f8e2b7a3c4d4e5f8a9b0c1d2e3f4a5b",
                                "0f8e2b7a-3c4d-4e5f-8a9b-0c1d2e3f4a5g"})
    EXPECT_FALSE(canonical_uuid(not_an_id)) << not_an_id;
}

TEST(ReplayGuard, ForgetsEverythingPastItsCapacity) {
  ReplayGuard guard;
  const std::string first = fresh_uuid();
  EXPECT_TRUE(guard.first_sighting(first));
  // Counting from 2 adds 4,094 ids, which with the first makes 4,095, one short of capacity.
  for (std::size_t i = 2; i < ReplayGuard::kCapacity; ++i) ASSERT_TRUE(guard.first_sighting(fresh_uuid()));
  EXPECT_EQ(guard.size(), 4095u);
  // One place is still free, so nothing has been forgotten yet. A repeated id is refused without
  // being added, which is why the next new id brings the size to exactly 4,096.
  EXPECT_FALSE(guard.first_sighting(first));
  EXPECT_TRUE(guard.first_sighting(fresh_uuid()));
  EXPECT_EQ(guard.size(), 4096u);
  // Holding 4,096 ids, the guard empties itself before the next check, so
  // even the earliest id is new again.
  EXPECT_TRUE(guard.first_sighting(first));
  // The id just checked is the only one held after the emptying.
  EXPECT_EQ(guard.size(), 1u);
}

TEST(RateLimiter, ThirtyFramesPerTenSecondsPerLink) {
  RateLimiter limiter;
  // The limiter is told the time on every call, so the test moves through ten seconds without
  // waiting.
  const Clock::Instant start{};
  // The frames come at 0 to 29 ms, one millisecond apart, so that they leave the window one at a
  // time.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(limiter.within_rate_limit("link", start + std::chrono::milliseconds(i)));
  EXPECT_FALSE(limiter.within_rate_limit("link", start + std::chrono::seconds(5)));
  // Links are counted apart: a full one takes nothing from another.
  EXPECT_TRUE(limiter.within_rate_limit("other-link", start + std::chrono::seconds(5)));
  // Exactly 10.000 s after the first frame it still counts.
  EXPECT_FALSE(limiter.within_rate_limit("link", start + std::chrono::seconds(10)));
  // Refused frames were not recorded: one millisecond later the first frame
  // has left the window and exactly one slot is free.
  EXPECT_TRUE(limiter.within_rate_limit("link", start + std::chrono::milliseconds(10001)));
  // The frame sent at 1 ms is now exactly 10,000 ms old and still counts. With 28 later ones and
  // the frame just accepted, the link is back at 30.
  EXPECT_FALSE(limiter.within_rate_limit("link", start + std::chrono::milliseconds(10001)));
}

TEST(RateLimiter, OneAddressGetsHalfOfItsLinksWindow) {
  RateLimiter limiter;
  const Clock::Instant start{};
  // Half of the link's 30 frames is 15, all sent at the same instant.
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(limiter.within_rate_limit("link", start, "10.0.0.5"));
  EXPECT_FALSE(limiter.within_rate_limit("link", start, "10.0.0.5"));
  // The second address takes the 15 places left. The refused frame above must not have been
  // counted, or the last of these would be the link's 31st and fail.
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(limiter.within_rate_limit("link", start, "10.0.0.6")) << i;
  EXPECT_FALSE(limiter.within_rate_limit("link", start, "10.0.0.7"));  // the link is full
  // All earlier frames came at the start, so 10,001 ms later both the address and the link have
  // their full allowance again.
  EXPECT_TRUE(limiter.within_rate_limit("link", start + std::chrono::milliseconds(10001), "10.0.0.5"));
}

TEST(MessageText, CountsScalarValuesAndUnicodeWhiteSpace) {
  EXPECT_EQ(count_characters("abc"), 3u);
  // Four bytes for the first character and two for the second: six bytes, two characters.
  EXPECT_EQ(count_characters("\xF0\x9F\x8E\xB5\xC3\xA9"), 2u);  // 🎵é
  EXPECT_TRUE(is_blank(""));
  // The em space and the zero width space below differ only in their last byte, so white space has
  // to be told by whole characters and not by their leading bytes.
  EXPECT_TRUE(is_blank(" \t\r\n\xE2\x80\x83"));  // em space
  EXPECT_FALSE(is_blank(" \xE2\x80\x8B"));       // zero width space is not white space
}

}  // namespace
}  // namespace tavrelin::collaboration
