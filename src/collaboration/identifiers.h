#pragma once
// Random identifiers of a room (session id, join tokens, PIN) and the UUID
// text forms accepted from devices.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrelin::collaboration {

using UuidBytes = std::array<std::uint8_t, 16>;

// A fresh version 4 UUID from the operating system's secure random source.
UuidBytes random_uuid();

// The hyphenated 8-4-4-4-12 form in lowercase.
std::string uuid_text(const UuidBytes& uuid);

// 32 lowercase hexadecimal digits, no hyphens: the room's session id and
// every join token.
std::string token();

// Six decimal digits, leading zeros kept: the first four bytes of a fresh
// UUID read big-endian, modulo 1,000,000.
std::string session_pin();
std::string pin_from_uuid(const UuidBytes& uuid);

// True for every standard UUID text form: 32 hex digits, the hyphenated
// 8-4-4-4-12 form, the hyphenated form in braces, and "urn:uuid:" followed by
// the hyphenated form. Hex digits in either case.
bool parses_as_uuid(std::string_view text);

// The one form a UUID is compared in: hyphenated, lowercase. Every spelling
// parses_as_uuid accepts maps to it, so "{ABC...}", "urn:uuid:abc..." and
// the 32-digit form of one id are the same id. Nothing for other text.
std::optional<std::string> canonical_uuid(std::string_view text);

// Equal length and equal bytes, compared without an early exit.
bool secrets_equal(std::string_view a, std::string_view b);

}  // namespace tavrelin::collaboration
