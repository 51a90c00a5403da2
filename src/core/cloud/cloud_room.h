#pragma once
// Internet rooms: the host asks the relay service to create a room and turns
// its answer into the same room descriptor a local room has. The command
// keeps no state; a failed call leaves nothing behind.

#include <optional>
#include <string>

#include "commands/dispatcher.h"

namespace tavrelin::cloud {

inline constexpr const char* kInvalidRelayUrl = "invalid relay URL";
inline constexpr const char* kRelayNeedsHttps = "cloud relay URL must use HTTPS";
inline constexpr const char* kClientUnavailable = "unable to initialise secure relay client";
inline constexpr const char* kRelayUnreachable = "unable to reach the Tavrelin relay";
inline constexpr const char* kInvalidDescriptor = "relay returned an invalid room descriptor";
inline constexpr const char* kInvalidRoomRequest = "The internet room request is not valid.";
inline constexpr const char* kSessionExpired =
    "Your account session has expired. Sign in again to create an internet room.";
inline constexpr const char* kRoleMayNotCreate =
    "Your organisation role cannot create an internet room. Ask an owner or admin for operator access.";
inline constexpr const char* kVerificationUnavailable =
    "Account verification is temporarily unavailable. Try again, or use a local room.";

// The whole request, connection included, ends within this.
inline constexpr long kRelayRequestLimitMs = 75000;

struct RoomRequest {
  std::string endpoint;      // the relay's "/v1/rooms" address
  std::string feature;       // "collaboration" or "internet-display"
  std::string organisation;  // empty: no organisation header
  std::string bearer;        // trimmed key; empty: no Authorization header
};

struct CheckedRoomRequest {
  std::optional<RoomRequest> request;
  std::string error;  // set when request is empty
};

// Reads the command's arguments and checks the relay address: https, or
// plain http to this computer only. The path of the address is replaced by
// "/v1/rooms"; query and fragment are dropped.
CheckedRoomRequest checkRoomRequest(const Json& args);

// The "/v1/rooms" address for `relayUrl`, or the error sentence.
CheckedRoomRequest relayEndpoint(const std::string& relayUrl);

// The room descriptor made from a relay's answer body, or nothing when a
// required member is missing or has the wrong type.
std::optional<Json> descriptorFromRelay(const std::string& body, const std::string& relayUrl);

// The sentence for a status outside 200-299.
std::string refusalText(long status);

// Sends the request (the whole exchange within `limitMs`) and answers the
// descriptor or one of the sentences above.
CommandOutcome createRoom(const RoomRequest& request, const std::string& relayUrl,
                          long limitMs = kRelayRequestLimitMs);

// Registers `create_cloud_collaboration_room` (it waits on the network).
void registerCloudCommands(CommandDispatcher& dispatcher);

}  // namespace tavrelin::cloud
