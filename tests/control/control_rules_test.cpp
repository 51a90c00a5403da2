// The pure rules of the remote control: action checks, routes, socket
// messages, OSC packets, the key and the address allowance.

#include <gtest/gtest.h>
#include <lo/lo.h>

#include <map>
#include <string>
#include <vector>

#include "control/access_key.h"
#include "control/address_allowance.h"
#include "control/control_actions.h"
#include "control/control_listener.h"
#include "control/drop_log.h"
#include "control/http_routes.h"
#include "control/osc_packets.h"
#include "control/socket_messages.h"
#include "osc_builder.h"

namespace tavrelin::control {
namespace {

using testing::osc_packet;
using testing::OscArg;

// ---- actions --------------------------------------------------------------

struct ActionCase {
  std::string verb;
  std::string args;  // JSON text; empty for none
  unsigned status;   // 0: accepted
  std::string normalised;
};

// Each row runs one verb and its arguments through check_action and compares the outcome with a
// status, where 0 means accepted. Accepted arguments come back normalised: unknown members vanish
// ({"extra":1} becomes {}), text is trimmed, and 30.0 becomes 30. Seconds must be whole, non-zero
// and within 86400 either way. The row with 18446744073709551615 guards the unsigned range, since
// that value read as a signed 64-bit number would be -1 and pass.
TEST(ControlActions, AcceptsEveryActionAndRefusesBadArguments) {
  const std::vector<ActionCase> cases{
      {"start", "", 0, "{}"},
      {"pause", "{}", 0, "{}"},
      {"resume", "{\"extra\":1}", 0, "{}"},
      {"toggle", "", 0, "{}"},
      {"reset", "", 0, "{}"},
      {"next", "", 0, "{}"},
      {"previous", "", 0, "{}"},
      {"identify", "", 0, "{}"},
      {"message-clear", "", 0, "{}"},
      {"adjust", "{\"seconds\":60}", 0, "{\"seconds\":60}"},
      {"adjust", "{\"seconds\":-86400}", 0, "{\"seconds\":-86400}"},
      {"adjust", "{\"seconds\":86400}", 0, "{\"seconds\":86400}"},
      {"adjust", "{\"seconds\":30.0}", 0, "{\"seconds\":30}"},
      {"adjust", "{\"seconds\":0}", 400, ""},
      {"adjust", "{\"seconds\":86401}", 400, ""},
      {"adjust", "{\"seconds\":-86401}", 400, ""},
      {"adjust", "{\"seconds\":18446744073709551615}", 400, ""},
      {"adjust", "{\"seconds\":1.5}", 400, ""},
      {"adjust", "{\"seconds\":\"60\"}", 400, ""},
      {"adjust", "", 400, ""},
      {"message-show", "{\"text\":\"  Wrap up  \"}", 0, "{\"text\":\"Wrap up\"}"},
      {"message-show", "{\"text\":\"" + std::string(280, 'a') + "\"}", 0, "{\"text\":\"" + std::string(280, 'a') + "\"}"},
      {"message-show", "{\"text\":\"" + std::string(281, 'a') + "\"}", 400, ""},
      {"message-show", "{\"text\":\"   \"}", 400, ""},
      {"message-show", "{\"text\":5}", 400, ""},
      {"blackout", "{\"on\":true}", 0, "{\"on\":true}"},
      {"blackout", "{\"on\":false}", 0, "{\"on\":false}"},
      {"blackout", "{\"on\":1}", 400, ""},
      {"blackout", "{}", 400, ""},
      {"start", "[1]", 400, ""},
      {"explode", "", 404, ""},
      {"Start", "", 404, ""},
      {"", "", 404, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verb + " " + c.args);
    // An empty string is not JSON text, so a row without arguments hands over null instead of
    // parsing. "start" accepts null, while "adjust" must answer it with 400.
    const Json args = c.args.empty() ? Json(nullptr) : Json::parse(c.args);
    const auto checked = check_action(c.verb, args);
    if (c.status == 0) {
      // ASSERT leaves the test on failure, so the std::get calls below never run on the wrong
      // alternative. It also means the rows after a failing one are not tried.
      ASSERT_TRUE(std::holds_alternative<ControlAction>(checked));
      EXPECT_EQ(std::get<ControlAction>(checked).verb, c.verb);
      // Comparing the dumped text rather than the values makes the number's form count: 30.0 left
      // as a float would not dump as 30.
      EXPECT_EQ(std::get<ControlAction>(checked).args.dump(), c.normalised);
    } else {
      ASSERT_TRUE(std::holds_alternative<Refusal>(checked));
      EXPECT_EQ(std::get<Refusal>(checked).status, c.status);
      // A refusal needs words for the caller as well as a status.
      EXPECT_FALSE(std::get<Refusal>(checked).sentence.empty());
    }
  }
}

// The limit is 280 code points. Each euro sign takes three bytes, so counting bytes would refuse
// this text after 93 signs.
TEST(ControlActions, MessageLengthCountsCharactersNotBytes) {
  std::string euros;
  for (int i = 0; i < 280; ++i) euros += "\xE2\x82\xAC";  // 280 characters, 840 bytes
  EXPECT_TRUE(checked_message_text(euros).has_value());
  // One more sign makes 281 characters, the first length that must fail.
  EXPECT_FALSE(checked_message_text(euros + "\xE2\x82\xAC").has_value());
  // Malformed UTF-8 (possible over OSC) is refused, a real U+FFFD is not.
  EXPECT_FALSE(checked_message_text("ab\xFF").has_value());
  // These three bytes are the valid encoding of U+FFFD. A check that decodes with replacement and
  // then looks for U+FFFD would wrongly refuse it, so bad bytes have to be told apart from the
  // real character.
  EXPECT_TRUE(checked_message_text("\xEF\xBF\xBD").has_value());
}

// ---- routes ---------------------------------------------------------------

constexpr const char* kKey = "k0k0k0k0k0k0k0k0k0k0k0k0k0k0k0k0k0k0k0k0k0k";

// One request and its expected outcome. Rows fill the members by position, so the order of the
// fields matters.
struct RouteCase {
  std::string method;
  std::string target;
  // The lookup in route() is an exact match, so names are written in lower case here, the form in
  // which the routing rules ask for them.
  std::map<std::string, std::string> headers;
  std::string body;
  bool upgrade = false;
  // The expected status, or 0 for ReadState, 1 for OpenEvents, 2 for RunAction.
  unsigned expect;
};

// Turns a row into a ControlRequest and routes it without any network. The header lookup refers to
// the row itself, so the request is used only while the row is alive.
ControlRoute route(const RouteCase& c) {
  const ControlRequest request{c.method, c.target, c.upgrade,
                               [&c](std::string_view name) {
                                 const auto found = c.headers.find(std::string(name));
                                 // A missing header reads as an empty string, so the rules see no
                                 // difference between an absent header and an empty one.
                                 return found == c.headers.end() ? std::string() : found->second;
                               },
                               c.body};
  // The rules receive a yes-or-no function rather than the key. The expected key goes first and
  // the presented one second.
  return route_control_request(request, [](std::string_view presented) { return keys_match(kKey, presented); });
}

// The rows pin the order of the checks. POST /v1/launch without a key gives 401; with the key it
// gives 404 even though its body is not JSON, so the route is settled before the body is parsed.
// Only then do broken or out-of-range arguments give 400. The documentation page at "/" and the
// unknown /favicon.ico are answered without asking for a key.
TEST(ControlRoutes, KeyFirstThenRouteThenArguments) {
  const std::map<std::string, std::string> key{{"x-tavrelin-key", kKey}};
  const std::vector<RouteCase> cases{
      {"GET", "/", {}, "", false, 200},
      {"POST", "/", {}, "", false, 405},
      {"GET", "/v1/state", key, "", false, 0},
      {"GET", "/v1/state", {{"authorization", std::string("Bearer ") + kKey}}, "", false, 0},
      {"GET", "/v1/state", {{"authorization", std::string("bearer  ") + kKey}}, "", false, 0},
      {"GET", "/v1/state", {}, "", false, 401},
      {"GET", "/v1/state", {{"x-tavrelin-key", "wrong"}}, "", false, 401},
      {"GET", "/v1/state", {{"x-tavrelin-key", std::string(kKey).substr(1) + "x"}}, "", false, 401},
      {"GET", "/v1/state", {{"authorization", std::string("Basic ") + kKey}}, "", false, 401},
      // The key in the address is for WebSockets only.
      {"GET", std::string("/v1/state?key=") + kKey, {}, "", false, 401},
      {"GET", std::string("/v1/events?key=") + kKey, {}, "", true, 1},
      {"GET", "/v1/events", key, "", true, 1},
      {"GET", "/v1/events", key, "", false, 426},
      {"GET", "/v1/events", {}, "", true, 401},
      {"POST", "/v1/state", key, "", false, 405},
      {"POST", "/v1/start", key, "", false, 2},
      {"POST", "/v1/start", key, "{}", false, 2},
      {"POST", "/v1/adjust", key, "{\"seconds\":-30}", false, 2},
      {"POST", "/v1/adjust", key, "{\"seconds\":", false, 400},
      {"POST", "/v1/adjust", key, "{\"seconds\":0}", false, 400},
      {"POST", "/v1/adjust", key, std::string(20, '[') + std::string(20, ']'), false, 400},
      {"POST", "/v1/launch", key, "not json", false, 404},
      {"POST", "/v1/launch", {}, "", false, 401},
      {"GET", "/v1/start", key, "", false, 405},
      {"GET", "/v1/launch", key, "", false, 404},
      {"GET", "/favicon.ico", {}, "", false, 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.target + " " + c.body);
    const ControlRoute outcome = route(c);
    // Values 0 to 2 name an outcome type and larger ones are HTTP statuses. The two cannot
    // collide, because HTTP statuses start at 100.
    switch (c.expect) {
      case 0: EXPECT_TRUE(std::holds_alternative<ReadState>(outcome)); break;
      case 1: EXPECT_TRUE(std::holds_alternative<OpenEvents>(outcome)); break;
      case 2: EXPECT_TRUE(std::holds_alternative<RunAction>(outcome)); break;
      default: {
        ASSERT_TRUE(std::holds_alternative<HttpAnswer>(outcome));
        const auto& answer = std::get<HttpAnswer>(outcome);
        EXPECT_EQ(answer.status, c.expect);
        // The 200 answer is the documentation page, not JSON. Each other answer must carry a JSON
        // object whose "error" is a string, including the 405 for POST to "/".
        if (c.expect != 200) {
          const Json body = Json::parse(answer.body);
          EXPECT_TRUE(body["error"].is_string());
        }
      }
    }
  }
}

// The page socket has its own key and its own router. With the right key, a request from elsewhere
// still gets 403, and one from this computer without an upgrade gets 426.
TEST(ControlRoutes, ThePageSocketNeedsThisComputerAndThePageKey) {
  // A freshly generated key differs from kKey, which lets one row show that the remote control's
  // key does not open the page socket.
  const std::string page_key = generate_key();
  const auto matches = [&](std::string_view presented) { return keys_match(page_key, presented); };
  struct Case {
    std::string method;
    std::string target;
    bool upgrade;
    bool loopback;
    unsigned expect;  // 0: the socket opens; 1: not the page's address at all
  };
  const std::vector<Case> cases{
      {"GET", "/v1/page?key=" + page_key, true, true, 0},
      {"GET", "/v1/page?key=" + page_key, true, false, 403},
      {"GET", "/v1/page?key=" + std::string(kKey), true, true, 401},
      {"GET", "/v1/page", true, true, 401},
      {"GET", "/v1/page?key=" + page_key, false, true, 426},
      {"POST", "/v1/page?key=" + page_key, true, true, 405},
      {"GET", "/v1/pages?key=" + page_key, true, true, 1},
      {"GET", "/v1/events?key=" + page_key, true, true, 1},
  };
  for (const auto& c : cases) {
    // Twelve characters cover exactly "/v1/page?key", so the trace of a failing row shows none of
    // the generated key.
    SCOPED_TRACE(c.method + " " + c.target.substr(0, 12) + (c.loopback ? " from here" : " from elsewhere"));
    // The header lookup finds nothing for any name, so the key can reach the rules only through
    // the target.
    const ControlRequest request{c.method, c.target, c.upgrade, [](std::string_view) { return std::string(); }, {}};
    const auto outcome = route_page_request(request, c.loopback, matches);
    // An empty result means the path is not the page's. "/v1/pages" tests that the path is
    // compared whole and not by its beginning.
    if (c.expect == 1) {
      EXPECT_FALSE(outcome);
      continue;
    }
    // The result must hold a value before it is dereferenced below, and ASSERT stops the test if
    // it does not.
    ASSERT_TRUE(outcome);
    if (c.expect == 0) {
      EXPECT_TRUE(std::holds_alternative<OpenPage>(*outcome));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<HttpAnswer>(*outcome));
    EXPECT_EQ(std::get<HttpAnswer>(*outcome).status, c.expect);
    EXPECT_TRUE(Json::parse(std::get<HttpAnswer>(*outcome).body)["error"].is_string());
  }
}

TEST(ControlRoutes, LoopbackAddressesAreThisComputersOwn) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"127.0.0.1", true},        {"127.8.9.10", true},     {"::1", true},
      {"::ffff:127.0.0.1", true}, {"192.168.1.20", false},  {"10.0.0.1", false},
      {"0.0.0.0", false},         {"::ffff:10.0.0.1", false}, {"fe80::1", false},
      {"", false},                {"not an address", false},
  };
  for (const auto& [address, loopback] : cases) EXPECT_EQ(is_loopback_address(address), loopback) << address;
}

TEST(ControlRoutes, DocumentationPageHoldsNoKeyAndIsLockedDown) {
  const auto outcome = route({"GET", "/", {}, "", false, 200});
  // This refers into outcome, which must therefore stay a named local. If the route gave another
  // alternative, std::get would throw and fail the test.
  const auto& answer = std::get<HttpAnswer>(outcome);
  EXPECT_NE(answer.body.find("/tavrelin/message/show"), std::string::npos);
  EXPECT_NE(answer.body.find("/v1/events"), std::string::npos);
  // kKey is the key that route() matches against, so this would catch a page that printed the key
  // in use.
  EXPECT_EQ(answer.body.find(kKey), std::string::npos);
  // Stays false when the header is missing, so leaving the policy out fails the test too. The
  // header name is compared with its exact capitals.
  bool policy = false;
  for (const auto& [name, value] : answer.headers) policy = policy || (name == "Content-Security-Policy" && value.find("script-src") == std::string::npos);
  EXPECT_TRUE(policy) << "the page runs no script at all";
}

// ---- socket messages ------------------------------------------------------

TEST(ControlSocketMessages, CommandsAndProblemsKeepTheCallersId) {
  // The id is the caller's own label, and parsing carries it beside the checked action so that the
  // reply can be paired with the command.
  auto parsed = parse_socket_command(R"({"id":"a1","verb":"adjust","args":{"seconds":10}})");
  ASSERT_TRUE(std::holds_alternative<SocketCommand>(parsed));
  EXPECT_EQ(std::get<SocketCommand>(parsed).id, "a1");
  EXPECT_EQ(std::get<SocketCommand>(parsed).action.args.dump(), R"({"seconds":10})");

  // Each text is paired with the id its refusal must carry. An id may be any JSON value, such as 7
  // or [1,2], and survives a bad verb, a missing verb or bad arguments. Text that is not an
  // object, or is cut off as in the row with id 4, gives null because there is no parsed object to
  // read the id from.
  const std::vector<std::pair<std::string, Json>> problems{
      {R"({"id":7,"verb":"adjust","args":{"seconds":"ten"}})", 7},
      {R"({"id":[1,2],"verb":"launch"})", Json::parse("[1,2]")},
      {R"({"id":3})", 3},
      {R"([1,2,3])", nullptr},
      {R"({"id":4,"verb":"start")", nullptr},
      {"", nullptr},
  };
  for (const auto& [text, id] : problems) {
    SCOPED_TRACE(text);
    auto problem = parse_socket_command(text);
    ASSERT_TRUE(std::holds_alternative<SocketProblem>(problem));
    EXPECT_EQ(std::get<SocketProblem>(problem).id, id);
    // The sentence goes through the real reply builder and is parsed again, so the reply has to be
    // valid JSON whatever the sentence holds.
    const Json result = Json::parse(result_refused(id, std::get<SocketProblem>(problem).sentence));
    EXPECT_EQ(result["type"], "result");
    EXPECT_EQ(result["ok"], false);
    EXPECT_EQ(result["id"], id);
  }
  // The quote inside the id must be escaped, or this parse would fail. The second argument is
  // already JSON text and is placed in the reply as an object, not as a quoted string, which is
  // why "revision" can be read below.
  const Json done = Json::parse(result_done("x\"y", R"({"revision":3})"));
  EXPECT_EQ(done["id"], "x\"y");
  EXPECT_EQ(done["state"]["revision"], 3);
}

// ---- OSC ------------------------------------------------------------------

struct OscCase {
  std::string path;
  std::vector<OscArg> args;
  // An empty verb makes the loop expect a drop. Otherwise the drop field is not read and keeps its
  // default.
  std::string verb;  // empty: dropped
  std::string normalised;
  OscDrop drop = OscDrop::NotOsc;
};

// The first argument must be the key as a string, and its absence gives NoKey. A wrong or missing
// type is WrongTypes, while a fitting type with an unusable value is BadArgument: for "adjust",
// "60" is the former and 2.5 the latter. "toggle" ignores the extra float. "blackout" takes the T
// and F tags or the integers 1 and 0, so 2 is refused.
TEST(ControlOsc, AddressesAndTypeTags) {
  const std::vector<OscCase> cases{
      {"/tavrelin/start", {OscArg::s(kKey)}, "start", "{}"},
      {"/tavrelin/toggle", {OscArg::s(kKey), OscArg::f(1.0f)}, "toggle", "{}"},
      {"/tavrelin/adjust", {OscArg::s(kKey), OscArg::i(60)}, "adjust", R"({"seconds":60})"},
      {"/tavrelin/adjust", {OscArg::s(kKey), OscArg::f(-30.0f)}, "adjust", R"({"seconds":-30})"},
      {"/tavrelin/adjust", {OscArg::s(kKey), OscArg::f(2.5f)}, "", "", OscDrop::BadArgument},
      {"/tavrelin/adjust", {OscArg::s(kKey), OscArg::i(0)}, "", "", OscDrop::BadArgument},
      {"/tavrelin/adjust", {OscArg::s(kKey), OscArg::s("60")}, "", "", OscDrop::WrongTypes},
      {"/tavrelin/adjust", {OscArg::s(kKey)}, "", "", OscDrop::WrongTypes},
      {"/tavrelin/message/show", {OscArg::s(kKey), OscArg::s(" Hello ")}, "message-show", R"({"text":"Hello"})"},
      {"/tavrelin/message-show", {OscArg::s(kKey), OscArg::s("Hello")}, "message-show", R"({"text":"Hello"})"},
      {"/tavrelin/message/show", {OscArg::s(kKey), OscArg::i(5)}, "", "", OscDrop::WrongTypes},
      {"/tavrelin/message/show", {OscArg::s(kKey), OscArg::s("ab\xFF")}, "", "", OscDrop::BadArgument},
      {"/tavrelin/message/clear", {OscArg::s(kKey)}, "message-clear", "{}"},
      {"/tavrelin/blackout", {OscArg::s(kKey), OscArg::t()}, "blackout", R"({"on":true})"},
      {"/tavrelin/blackout", {OscArg::s(kKey), OscArg::F()}, "blackout", R"({"on":false})"},
      {"/tavrelin/blackout", {OscArg::s(kKey), OscArg::i(1)}, "blackout", R"({"on":true})"},
      {"/tavrelin/blackout", {OscArg::s(kKey), OscArg::i(2)}, "", "", OscDrop::BadArgument},
      {"/tavrelin/blackout", {OscArg::s(kKey)}, "", "", OscDrop::WrongTypes},
      {"/tavrelin/start", {OscArg::i(1)}, "", "", OscDrop::NoKey},
      {"/tavrelin/start", {}, "", "", OscDrop::NoKey},
      {"/tavrelin/launch", {OscArg::s(kKey)}, "", "", OscDrop::OtherAddress},
      {"/other/start", {OscArg::s(kKey)}, "", "", OscDrop::OtherAddress},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " → " + c.verb);
    const std::string packet = osc_packet(c.path, c.args);
    // Reading does not judge the key. It gets no key to compare with and hands the presented one
    // back in the request for its caller to check.
    const auto read = read_osc_packet(packet.data(), packet.size());
    if (c.verb.empty()) {
      ASSERT_TRUE(std::holds_alternative<OscDrop>(read));
      EXPECT_EQ(std::get<OscDrop>(read), c.drop) << describe(std::get<OscDrop>(read));
    } else {
      // The message is built only when the assertion fails, which is when the result holds an
      // OscDrop, so this std::get does not throw on a successful read.
      ASSERT_TRUE(std::holds_alternative<OscRequest>(read)) << describe(std::get<OscDrop>(read));
      EXPECT_EQ(std::get<OscRequest>(read).key, kKey);
      EXPECT_EQ(std::get<OscRequest>(read).action.verb, c.verb);
      EXPECT_EQ(std::get<OscRequest>(read).action.args.dump(), c.normalised);
    }
  }
}

TEST(ControlOsc, MalformedPacketsAreDroppedNotTrusted) {
  const std::string good = osc_packet("/tavrelin/adjust", {OscArg::s(kKey), OscArg::i(60)});
  // The last two entries each spoil one thing in a good packet. Cutting four bytes removes the
  // integer that the "i" tag announces, and ",sx" keeps the length but names a type OSC does not
  // define. The replace works on a copy, so good stays intact for use below.
  std::vector<std::string> bad{"", "/tav", "#bundle\0\0\0\0\0\0\0\0\0", good.substr(0, good.size() - 4),
                               std::string(good).replace(good.find(",si"), 3, ",sx")};
  // A string argument whose terminator is missing.
  std::string unterminated = good;
  unterminated.resize(unterminated.size() - 4);
  unterminated += "abcd";
  bad.push_back(unterminated);
  for (const auto& packet : bad) {
    // The size identifies the packet in a failure without printing its raw bytes.
    SCOPED_TRACE(packet.size());
    const auto read = read_osc_packet(packet.data(), packet.size());
    EXPECT_TRUE(std::holds_alternative<OscDrop>(read));
  }
}

// ---- key and allowance ----------------------------------------------------

TEST(ControlKey, GeneratedKeysAreWellFormedAndDistinct) {
  const std::string a = generate_key();
  const std::string b = generate_key();
  EXPECT_TRUE(is_well_formed_key(a));
  EXPECT_EQ(a.size(), 43u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(keys_match(a, a));
  EXPECT_FALSE(keys_match(a, b));
  // A key short by its last character must not match, so a common beginning is not enough.
  EXPECT_FALSE(keys_match(a, a.substr(0, 42)));
  // Two equal but empty strings still do not match. Otherwise an unset key would be opened by a
  // request that presents none.
  EXPECT_FALSE(keys_match("", ""));
  // The length is still 43 here, so it is the "=" itself that is refused.
  EXPECT_FALSE(is_well_formed_key(a.substr(0, 42) + "="));

  AccessKey holder;
  EXPECT_FALSE(holder.matches("")) << "no key yet: nothing matches";
  holder.set(a);
  EXPECT_TRUE(holder.matches(a));
  // Setting a new key replaces the old one, which stops matching at once.
  holder.set(b);
  EXPECT_FALSE(holder.matches(a));
}

TEST(ControlAllowance, BurstThenSteadyPacePerAddress) {
  // A burst of five, then ten a second, with at most two addresses remembered.
  AddressAllowance allowance({5, 10, 0}, 2);
  // The time is passed into each call, so the test moves the clock by adding to start and never
  // has to wait.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(allowance.take("10.0.0.1", start));
  EXPECT_FALSE(allowance.take("10.0.0.1", start));
  EXPECT_TRUE(allowance.take("10.0.0.2", start)) << "each address has its own allowance";
  EXPECT_TRUE(allowance.take("10.0.0.1", start + std::chrono::milliseconds(100))) << "10 a second: one back after 0.1 s";
  // After 100 ms at ten a second exactly one use has come back, and the line above spent it.
  EXPECT_FALSE(allowance.take("10.0.0.1", start + std::chrono::milliseconds(100)));
  // Memory stays bounded: a third address makes room by forgetting the
  // one seen longest ago.
  EXPECT_TRUE(allowance.take("10.0.0.3", start + std::chrono::milliseconds(200)));
  EXPECT_EQ(allowance.remembered(), 2u);
}

TEST(ControlDropLog, FirstLineAtOnceThenOneReportPerQuietPeriod) {
  std::vector<std::string> lines;
  // Finished lines go to a callback, here a vector, and the quiet period is five seconds.
  DropLog log([&](const std::string& line) { lines.push_back(line); }, std::chrono::seconds(5));
  const auto start = std::chrono::steady_clock::now();
  log.note("a", start);
  // These notes fall between 0 and 99 ms, inside the quiet period that "a" began, so they are
  // counted and not written.
  for (int i = 0; i < 100; ++i) log.note("b", start + std::chrono::milliseconds(i));
  // Six seconds is past the quiet period, so this note brings out the second line, which also
  // reports the hundred held back.
  log.note("c", start + std::chrono::seconds(6));
  // Must come before lines[1] is read, since indexing past the end of a vector is undefined.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("100 more"), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace tavrelin::control
