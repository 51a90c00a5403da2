#pragma once
// The control actions a controller may ask for, and the checks of their
// arguments, as pure functions: the same rules serve HTTP, WebSocket and
// OSC, and run before anything reaches the page.
//
//   start pause resume toggle reset next previous identify message-clear
//   adjust        {"seconds": whole number, not 0, -86400..86400}
//   message-show  {"text": 1..280 characters once trimmed}
//   blackout      {"on": true | false}

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavrelin::control {

using Json = nlohmann::ordered_json;

inline constexpr int kMaxAdjustSeconds = 86400;
inline constexpr std::size_t kMaxMessageCharacters = 280;

// An action that passed its checks. `args` holds only the checked
// arguments, normalised ({} for actions without arguments; the message text
// trimmed).
struct ControlAction {
  std::string verb;
  Json args = Json::object();
};

// Why a request was refused: the HTTP status and the sentence for the
// controller.
struct Refusal {
  unsigned status = 400;
  std::string sentence;
};

inline constexpr const char* kUnknownAction = "Tavrelin has no such control action.";
inline constexpr const char* kArgumentsNotObject = "The action's arguments must be a JSON object.";
inline constexpr const char* kBadAdjustment =
    "The adjustment must be a whole number of seconds from -86400 to 86400, other than 0.";
inline constexpr const char* kBadMessageText = "The message must be text of 1 to 280 characters.";
inline constexpr const char* kBadBlackout = "Blackout needs \"on\" set to true or false.";

// Every action name, in the order the documentation lists them.
const std::vector<std::string>& action_names();
bool is_action_name(std::string_view verb);

// Checks `verb` and its arguments (null counts as no arguments).
std::variant<ControlAction, Refusal> check_action(std::string_view verb, const Json& args);

// The message text trimmed of white space at both ends, when it is valid
// UTF-8 of 1 to 280 characters; nothing otherwise.
std::optional<std::string> checked_message_text(std::string_view text);

}  // namespace tavrelin::control
