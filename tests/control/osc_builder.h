/*
 * Turns a path and a list of typed arguments into the raw bytes of one OSC message, with each
 * OscArg's type letter choosing the liblo call that adds it.
 */
#pragma once
// OSC packets for tests, serialised by liblo as any OSC sender would.

#include <lo/lo.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace tavrelin::control::testing {

struct OscArg {
  char type = 's';
  std::int32_t whole = 0;
  float real = 0;
  std::string text;

  static OscArg s(std::string value) { return {'s', 0, 0, std::move(value)}; }
  static OscArg i(std::int32_t value) { return {'i', value, 0, {}}; }
  static OscArg f(float value) { return {'f', 0, value, {}}; }
  // True and false travel in OSC as type tags alone, so no value field is read for them.
  static OscArg t() { return {'T', 0, 0, {}}; }
  static OscArg F() { return {'F', 0, 0, {}}; }
};

inline std::string osc_packet(const std::string& path, const std::vector<OscArg>& args) {
  lo_message message = lo_message_new();
  for (const auto& arg : args) {
    switch (arg.type) {
      case 's': lo_message_add_string(message, arg.text.c_str()); break;
      case 'i': lo_message_add_int32(message, arg.whole); break;
      case 'f': lo_message_add_float(message, arg.real); break;
      case 'T': lo_message_add_true(message); break;
      case 'F': lo_message_add_false(message); break;
    }
  }
  std::size_t size = 0;
  // A null target makes liblo allocate the buffer, which the caller must free; size receives its
  // length, needed because OSC pads with zero bytes.
  void* bytes = lo_message_serialise(message, path.c_str(), nullptr, &size);
  std::string packet(static_cast<const char*>(bytes), size);
  std::free(bytes);
  lo_message_free(message);
  return packet;
}

}  // namespace tavrelin::control::testing
