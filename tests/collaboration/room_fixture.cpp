// A real local room for browser tests: starts a room, prints its descriptor
// as one JSON line, then answers commands read line by line from stdin until
// "stop" or the end of input:
//   revoke <device id>   revokes a device; prints {"ok":true} or {"error":...}
//   devices              prints the device records as a JSON array
//   advance <ms>         moves the room's clock forward

#include <iostream>
#include <sstream>
#include <string>

#include "collaboration/collaboration_host.h"

using namespace tavrelin::collaboration;

namespace {
void print_answer(const HostAnswer& answer) {
  nlohmann::ordered_json line;
  if (answer.ok) {
    line["ok"] = true;
    line["value"] = answer.value;
  } else {
    line["error"] = answer.error;
  }
  std::cout << line.dump() << std::endl;
}
}  // namespace

int main() {
  auto clock = std::make_shared<ShiftableClock>();
  CollaborationHost host(clock);
  const HostAnswer started = host.start_room();
  if (!started.ok) {
    std::cerr << started.error << std::endl;
    return 1;
  }
  std::cout << started.value.dump() << std::endl;

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command, argument;
    words >> command >> argument;
    if (command == "stop") break;
    if (command == "revoke") {
      print_answer(host.revoke_device(argument));
    } else if (command == "devices") {
      print_answer(host.list_devices());
    } else if (command == "advance") {
      clock->advance(std::chrono::milliseconds(std::stoll(argument.empty() ? "0" : argument)));
      print_answer(HostAnswer::success());
    } else if (!command.empty()) {
      print_answer(HostAnswer::failure("unknown command"));
    }
  }
  host.stop_room();
  return 0;
}
