#pragma once
// Reading named arguments from whatever a page sent. Every reader answers
// nothing for a missing key, a wrong type or arguments that are not an
// object; none of them throws.

#include <cstddef>
#include <optional>
#include <string>

#include "commands/dispatcher.h"

namespace tavrelin::commands {

std::optional<std::string> stringArg(const Json& args, const char* key);
std::optional<bool> boolArg(const Json& args, const char* key);

// A JSON array of integers 0 to 255 as bytes. Arrays longer than `maxBytes`
// are refused before any element is read.
std::optional<std::string> byteArrayArg(const Json& args, const char* key, std::size_t maxBytes);

}  // namespace tavrelin::commands
