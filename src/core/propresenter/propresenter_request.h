#pragma once
// The native half of the ProPresenter bridge: the page may not make plain-HTTP
// requests, so it asks the host to send one of the two API operations it
// needs (list macros, trigger a macro) to the ProPresenter computer. Every
// request ends within four seconds; any HTTP status is an answer.

#include <optional>
#include <string>

#include "commands/dispatcher.h"

namespace tavrelin::propresenter {

inline constexpr const char* kInvalidHost = "Enter a valid ProPresenter computer address.";
inline constexpr const char* kInvalidPort = "Enter a valid ProPresenter API port.";
inline constexpr const char* kUnsupportedPath = "That ProPresenter operation is not supported.";
inline constexpr const char* kCannotPrepare = "Tavrelin could not prepare the ProPresenter connection.";
inline constexpr const char* kUnreachable =
    "Tavrelin could not reach ProPresenter. Check its address, API port and network settings.";

inline constexpr long kRequestLimitMs = 4000;

struct CheckedRequest {
  std::string url;    // set when the arguments are acceptable
  std::string error;  // the sentence otherwise
};

// Checks host, port and path in that order and builds the plain-HTTP address.
CheckedRequest checkRequest(const Json& args);

// Sends the GET request and answers {"status", "body"}; `limitMs` exists for tests.
CommandOutcome sendRequest(const std::string& url, long limitMs = kRequestLimitMs);

// Registers `propresenter_request` (it waits on the network, so it runs in the background).
void registerProPresenterCommands(CommandDispatcher& dispatcher);

}  // namespace tavrelin::propresenter
