#pragma once
// How a listener decides what to do with one request. The local room answers
// every request from its one room; a server that hosts many rooms (the
// internet relay) finds the room in the path and may hand back work that
// waits on the network, which the listener runs off its I/O threads.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "room_state.h"
#include "routes.h"

namespace tavrelin::collaboration {

struct IncomingRequest {
  std::string_view method;
  std::string_view target;
  bool is_upgrade = false;
  const std::string& client_address;
  // A request header's value by its name (any case); empty when absent.
  std::function<std::string(std::string_view name)> header;
  // The request body (at most a few KiB; empty for most routes).
  std::string_view body = {};
};

struct RoutedRequest {
  RouteOutcome outcome;
  // The room a socket admission joins.
  std::shared_ptr<RoomState> room;
  // When set, the answer comes from this instead of `outcome`: work that
  // may wait (on another service), run on the listener's blocking pool.
  std::function<HttpAnswer()> deferred;
};

class RequestRouter {
 public:
  virtual ~RequestRouter() = default;
  // Called on an I/O thread: must not wait.
  virtual RoutedRequest route(const IncomingRequest& request) = 0;
};

// Routes every request to `room` with route_request.
std::shared_ptr<RequestRouter> single_room_router(std::shared_ptr<RoomState> room);

}  // namespace tavrelin::collaboration
