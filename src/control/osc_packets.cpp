/*
 * Reads one UDP payload into a key and a checked action, or the reason it was dropped.
 * read_osc_packet tests the packet's shape, then its address, then the key's type, then the
 * action's own argument, and stops at the first failure. The arguments are put into a JSON object
 * and handed to check_action, as the HTTP routes do. The key is only copied out here, so the
 * caller must compare it before running the action.
 */
#include "osc_packets.h"

#include <lo/lo_lowlevel.h>

#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

namespace tavrelin::control {

namespace {

struct MessageFree {
  void operator()(lo_message message) const { lo_message_free(message); }
};
using Message = std::unique_ptr<std::remove_pointer_t<lo_message>, MessageFree>;

std::string verb_of(std::string_view path) {
  // The caller must have matched kOscPrefix first, or substr cuts the wrong part.
  // "/tavrelin/message/show" becomes "message-show".
  std::string verb(path.substr(std::string_view(kOscPrefix).size()));
  for (char& c : verb)
    if (c == '/') c = '-';
  return verb;
}

// A number argument as a double, when the type is one of i h f d.
bool number_of(char type, const lo_arg* arg, double& out) {
  switch (type) {
    case LO_INT32: out = arg->i; return true;
    case LO_INT64: out = static_cast<double>(arg->h); return true;
    case LO_FLOAT: out = arg->f; return true;
    case LO_DOUBLE: out = arg->d; return true;
    default: return false;
  }
}

}  // namespace

const char* describe(OscDrop drop) {
  switch (drop) {
    case OscDrop::NotOsc: return "not an OSC message";
    case OscDrop::OtherAddress: return "unknown address";
    case OscDrop::NoKey: return "no key";
    case OscDrop::WrongTypes: return "wrong argument types";
    case OscDrop::BadArgument: return "argument out of range";
  }
  return "dropped";
}

std::variant<OscRequest, OscDrop> read_osc_packet(const void* data, std::size_t size) {
  // An OSC message is padded to multiples of 4 and needs at least 8 bytes: 4 of address, 4 of type
  // tags. A bundle starts with '#', so it ends here.
  if (size < 8 || size % 4 != 0 || static_cast<const char*>(data)[0] != '/') return OscDrop::NotOsc;
  // liblo reads from a buffer it may not write to; give it its own copy.
  std::vector<char> copy(static_cast<const char*>(data), static_cast<const char*>(data) + size);
  int result = 0;
  Message message(lo_message_deserialise(copy.data(), copy.size(), &result));
  if (!message) return OscDrop::NotOsc;
  const char* raw_path = lo_get_path(copy.data(), static_cast<ssize_t>(copy.size()));
  if (!raw_path) return OscDrop::NotOsc;
  const std::string_view path(raw_path);
  if (path.substr(0, std::string_view(kOscPrefix).size()) != kOscPrefix) return OscDrop::OtherAddress;
  const std::string verb = verb_of(path);
  if (!is_action_name(verb)) return OscDrop::OtherAddress;

  const int count = lo_message_get_argc(message.get());
  const char* types = lo_message_get_types(message.get());
  lo_arg** argv = lo_message_get_argv(message.get());
  if (count < 1 || !types || (types[0] != LO_STRING && types[0] != LO_SYMBOL)) return OscDrop::NoKey;
  OscRequest request;
  request.key = &argv[0]->s;

  Json args = Json::object();
  if (verb == "adjust") {
    double seconds = 0;
    if (count < 2 || !number_of(types[1], argv[1], seconds)) return OscDrop::WrongTypes;
    // isfinite and the range test come before the cast below, since converting a NaN or a too
    // large double to int is undefined. 1.5 fails because trunc gives 1.
    if (!std::isfinite(seconds) || std::trunc(seconds) != seconds || std::fabs(seconds) > kMaxAdjustSeconds)
      return OscDrop::BadArgument;
    args["seconds"] = static_cast<int>(seconds);
  } else if (verb == "message-show") {
    if (count < 2 || (types[1] != LO_STRING && types[1] != LO_SYMBOL)) return OscDrop::WrongTypes;
    args["text"] = std::string(&argv[1]->s);
  } else if (verb == "blackout") {
    double on = 0;
    // T and F carry no data; the type tag itself is the value.
    if (count >= 2 && types[1] == LO_TRUE) args["on"] = true;
    else if (count >= 2 && types[1] == LO_FALSE) args["on"] = false;
    else if (count >= 2 && number_of(types[1], argv[1], on)) {
      if (on != 0 && on != 1) return OscDrop::BadArgument;
      args["on"] = on == 1;
    } else {
      return OscDrop::WrongTypes;
    }
  }
  auto checked = check_action(verb, args);
  // The sentence in the refusal is dropped; only the reason code goes back.
  if (std::holds_alternative<Refusal>(checked)) return OscDrop::BadArgument;
  request.action = std::get<ControlAction>(std::move(checked));
  return request;
}

}  // namespace tavrelin::control
