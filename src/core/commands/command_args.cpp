/*
 * Pulls single typed values out of a command's JSON arguments. The readers share find, which turns
 * both "not an object" and "no such key" into a null pointer, so each reader only adds its own
 * type and range checks.
 */
#include "commands/command_args.h"

namespace tavrelin::commands {

namespace {
const Json* find(const Json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}
}  // namespace

std::optional<std::string> stringArg(const Json& args, const char* key) {
  const Json* value = find(args, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<bool> boolArg(const Json& args, const char* key) {
  const Json* value = find(args, key);
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

std::optional<std::string> byteArrayArg(const Json& args, const char* key, std::size_t maxBytes) {
  const Json* value = find(args, key);
  if (!value || !value->is_array() || value->size() > maxBytes) return std::nullopt;
  std::string bytes;
  bytes.reserve(value->size());
  for (const auto& element : *value) {
    if (!element.is_number_integer()) return std::nullopt;
    const auto byte = element.get<std::int64_t>();
    // Checked while the number is still 64 bits wide, because the cast below would wrap 256 to 0
    // and -1 to 255.
    if (byte < 0 || byte > 255) return std::nullopt;
    bytes.push_back(static_cast<char>(static_cast<unsigned char>(byte)));
  }
  return bytes;
}

}  // namespace tavrelin::commands
