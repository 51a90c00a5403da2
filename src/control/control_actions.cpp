/*
 * Turns a verb and its JSON arguments into a checked action or a refusal. The verb is looked up
 * first, then the arguments' type is tested, and three verbs go on to a check of their own. Those
 * checks build fresh arguments from the validated value alone, so extra fields from the controller
 * don't travel further.
 */
#include "control_actions.h"

#include <algorithm>
#include <cmath>

#include "text/utf8.h"

namespace tavrelin::control {

namespace {

// Only these ASCII characters are trimmed; a no-break space stays and counts as a character.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// The count of Unicode characters, or nothing when a byte is malformed.
std::variant<std::size_t, std::monostate> character_count(std::string_view text) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t used = 0;
    // The parameter doesn't hide the namespace of the same name, because a name before "::" is
    // looked up only among namespaces and types.
    const char32_t c = text::decodeOne(text.data() + at, text.size() - at, used);
    // A genuine U+FFFD takes three bytes; a malformed byte takes one.
    if (c == text::kReplacementCharacter && used != 3) return std::monostate{};
    at += used;
    ++count;
  }
  return count;
}

Refusal refuse(const char* sentence, unsigned status = 400) { return Refusal{status, sentence}; }

std::variant<ControlAction, Refusal> check_adjust(const Json& args) {
  const auto found = args.find("seconds");
  if (found == args.end() || !found->is_number()) return refuse(kBadAdjustment);
  double seconds = 0;
  // This test has to precede the next one, since the library also reports unsigned numbers as
  // integers. Values above the limit are refused here while still unsigned.
  if (found->is_number_unsigned()) {
    const auto value = found->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(kMaxAdjustSeconds)) return refuse(kBadAdjustment);
    seconds = static_cast<double>(value);
  } else if (found->is_number_integer()) {
    seconds = static_cast<double>(found->get<std::int64_t>());
  } else {
    seconds = found->get<double>();
    // Whole numbers written as fractions pass: 30.0 becomes 30, while 1.5 is refused.
    if (!std::isfinite(seconds) || std::trunc(seconds) != seconds) return refuse(kBadAdjustment);
  }
  // The range check comes before the cast below, so the value is known to fit an int.
  if (seconds == 0 || seconds < -kMaxAdjustSeconds || seconds > kMaxAdjustSeconds) return refuse(kBadAdjustment);
  return ControlAction{"adjust", Json{{"seconds", static_cast<int>(seconds)}}};
}

std::variant<ControlAction, Refusal> check_message(const Json& args) {
  const auto found = args.find("text");
  if (found == args.end() || !found->is_string()) return refuse(kBadMessageText);
  auto text = checked_message_text(found->get_ref<const std::string&>());
  if (!text) return refuse(kBadMessageText);
  return ControlAction{"message-show", Json{{"text", std::move(*text)}}};
}

std::variant<ControlAction, Refusal> check_blackout(const Json& args) {
  const auto found = args.find("on");
  if (found == args.end() || !found->is_boolean()) return refuse(kBadBlackout);
  return ControlAction{"blackout", Json{{"on", found->get<bool>()}}};
}

}  // namespace

const std::vector<std::string>& action_names() {
  static const std::vector<std::string> names{"start",    "pause",    "resume",       "toggle",
                                              "reset",    "next",     "previous",     "adjust",
                                              "identify", "message-show", "message-clear", "blackout"};
  return names;
}

// The comparison is exact and case-sensitive: "Start" is not an action.
bool is_action_name(std::string_view verb) {
  const auto& names = action_names();
  return std::find(names.begin(), names.end(), verb) != names.end();
}

std::optional<std::string> checked_message_text(std::string_view text) {
  // Trimming precedes counting, so text of spaces alone has 0 characters and is refused. The limit
  // counts characters, not bytes: 280 two-byte letters pass.
  const std::string_view inner = trimmed(text);
  const auto count = character_count(inner);
  if (!std::holds_alternative<std::size_t>(count)) return std::nullopt;
  const std::size_t characters = std::get<std::size_t>(count);
  if (characters < 1 || characters > kMaxMessageCharacters) return std::nullopt;
  return std::string(inner);
}

std::variant<ControlAction, Refusal> check_action(std::string_view verb, const Json& args) {
  // An unknown verb gets 404 whatever its arguments; bad arguments to a known verb get 400.
  if (!is_action_name(verb)) return refuse(kUnknownAction, 404);
  if (!args.is_null() && !args.is_object()) return refuse(kArgumentsNotObject);
  static const Json none = Json::object();
  // Null is replaced by a shared empty object, so the checks below can search for a field and
  // report it missing in the usual way.
  const Json& given = args.is_null() ? none : args;
  if (verb == "adjust") return check_adjust(given);
  if (verb == "message-show") return check_message(given);
  if (verb == "blackout") return check_blackout(given);
  // Actions without arguments ignore whatever else a controller sends (many
  // send an empty object, or their own fields).
  return ControlAction{std::string(verb), Json::object()};
}

}  // namespace tavrelin::control
