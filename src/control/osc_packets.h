#pragma once
// Control actions over OSC (UDP), read with liblo. The address names the
// action under /tavrelin/ ("/tavrelin/start", "/tavrelin/message/show" or
// "/tavrelin/message-show"); the first argument is always the key as a
// string; the action's own argument follows:
//
//   adjust        i, h, f or d: whole seconds
//   message-show  s or S: the text
//   blackout      T or F, or i, h, f, d equal to 0 or 1
//
// Actions without arguments ignore anything after the key (a button that
// sends 1.0 on press still works).

#include <cstddef>
#include <string>
#include <variant>

#include "control_actions.h"

namespace tavrelin::control {

inline constexpr const char* kOscPrefix = "/tavrelin/";

struct OscRequest {
  std::string key;
  ControlAction action;
};

// Why a packet was dropped.
enum class OscDrop {
  NotOsc,        // not a well-formed OSC message (bundles included)
  OtherAddress,  // not under /tavrelin/, or no such action
  NoKey,         // the first argument is not a string
  WrongTypes,    // the action's argument has the wrong type or is missing
  BadArgument,   // the argument is out of range
};

std::variant<OscRequest, OscDrop> read_osc_packet(const void* data, std::size_t size);

// A short description for the log.
const char* describe(OscDrop drop);

}  // namespace tavrelin::control
