#pragma once
// The relay's routes. Every room lives under /r/{roomId}/ so that a load
// balancer can route by the room id:
//   GET  /health                  the relay is up
//   POST /v1/rooms                create a room (checked with the account service)
//   GET  /r/{roomId}/join/{token} the participant page of one link
//   GET  /r/{roomId}/ws/{token}   that link's WebSocket (the operator's link
//                                 is the "media" one)
//   POST /v1/team/invitations     invite someone to a team (team_invitations.h)

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "collaboration/request_router.h"
#include "room_directory.h"

namespace tavrelin::relay {

// What the account service says about the caller of POST /v1/rooms.
enum class CreationVerdict { Allowed, SessionExpired, RoleRefused, Unavailable };

// Asks the account service whether `bearer` (the caller's access token) may
// create a room for `organisation` (empty: any organisation of the caller).
// May wait on the network.
using CreationCheck = std::function<CreationVerdict(const std::string& bearer, const std::string& organisation)>;

struct SiteSettings {
  // The relay's public origin as participants reach it, without a trailing
  // slash: "https://relay.example.org". Links and socket addresses are made
  // from it.
  std::string public_url;
  // Browser origins that may call the invitation route (the app's own origin).
  std::vector<std::string> allowed_origins;
};

class InvitationDesk;

// The answer body of a created room, members in a fixed order.
nlohmann::ordered_json room_descriptor(const collaboration::RoomState& room, const SiteSettings& site);

class RelayRouter : public collaboration::RequestRouter {
 public:
  // Without `invitations` the invitation route answers 503.
  RelayRouter(std::shared_ptr<RoomDirectory> rooms, SiteSettings site, CreationCheck check,
              std::shared_ptr<InvitationDesk> invitations = nullptr);
  collaboration::RoutedRequest route(const collaboration::IncomingRequest& request) override;

  // The creation itself (what the deferred work of POST /v1/rooms runs).
  collaboration::HttpAnswer create_room(const std::string& authorization, const std::string& organisation,
                                        const std::string& feature);

 private:
  std::shared_ptr<RoomDirectory> rooms_;
  const SiteSettings site_;
  CreationCheck check_;
  std::shared_ptr<InvitationDesk> invitations_;
};

// The bearer token of an Authorization header value, trimmed; empty when
// there is none.
std::string bearer_token(const std::string& authorization);

}  // namespace tavrelin::relay
