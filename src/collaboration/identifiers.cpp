/*
 * Draws random bytes from the operating system, turns them into version 4 UUIDs, and derives
 * tokens and PINs from those. Going the other way, it checks UUID text received from outside and
 * reduces it to one comparable spelling. Nothing here keeps state between calls, and a failing
 * random source throws instead of yielding a weaker value.
 */
#include "identifiers.h"

#include <cstdio>
#include <stdexcept>

#if defined(__APPLE__)
#include <stdlib.h>
#else
#include <sys/random.h>
#endif

namespace tavrelin::collaboration {

namespace {
void fill_random(std::uint8_t* out, std::size_t size) {
#if defined(__APPLE__)
  arc4random_buf(out, size);
#else
  // getrandom may return fewer bytes than asked for, so the loop goes on from where the last call
  // stopped until the buffer is full.
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = getrandom(out + filled, size - filled, 0);
    if (got < 0) throw std::runtime_error("no secure random source");
    filled += static_cast<std::size_t>(got);
  }
#endif
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_hyphenated(std::string_view s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at indexes 8, 13, 18 and 23, 36
    // characters in all.
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place ? s[i] != '-' : !is_hex(s[i])) return false;
  }
  return true;
}

bool is_simple(std::string_view s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!is_hex(c)) return false;
  return true;
}

// Only `s` is folded to lowercase, so `prefix` must be given in lowercase.
bool starts_with_ignoring_case(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}
}  // namespace

UuidBytes random_uuid() {
  UuidBytes bytes{};
  fill_random(bytes.data(), bytes.size());
  // The high half of byte 6 holds the version and the top two bits of byte 8 the variant: 0xAB in
  // byte 6 becomes 0x4B, and 0xFF in byte 8 becomes 0xBF. The other 122 bits stay random.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return bytes;
}

namespace {
std::string hex_text(const UuidBytes& bytes, bool hyphenated) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Counted in bytes, two digits each, so a hyphen before byte 4 follows eight digits.
    if (hyphenated && (i == 4 || i == 6 || i == 8 || i == 10)) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0F]);
  }
  return text;
}
}  // namespace

std::string uuid_text(const UuidBytes& uuid) { return hex_text(uuid, true); }

std::string token() { return hex_text(random_uuid(), false); }

std::string pin_from_uuid(const UuidBytes& uuid) {
  // Bytes 00 0F 42 41 read as 1000001, which leaves 1 after the modulo and gives "000001".
  const std::uint32_t number = (static_cast<std::uint32_t>(uuid[0]) << 24) | (static_cast<std::uint32_t>(uuid[1]) << 16) |
                               (static_cast<std::uint32_t>(uuid[2]) << 8) | static_cast<std::uint32_t>(uuid[3]);
  char text[8];
  std::snprintf(text, sizeof text, "%06u", static_cast<unsigned>(number % 1000000u));
  return text;
}

std::string session_pin() { return pin_from_uuid(random_uuid()); }

bool parses_as_uuid(std::string_view text) {
  if (is_simple(text) || is_hyphenated(text)) return true;
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') return is_hyphenated(text.substr(1, 36));
  if (starts_with_ignoring_case(text, "urn:uuid:")) return is_hyphenated(text.substr(9));
  return false;
}

std::optional<std::string> canonical_uuid(std::string_view text) {
  if (!parses_as_uuid(text)) return std::nullopt;
  // The check above rules out empty text, so front() is valid. Of the accepted forms only the URN
  // one has 45 characters, 9 of prefix and 36 of UUID.
  if (text.front() == '{') text = text.substr(1, 36);
  else if (text.size() == 45) text = text.substr(9);
  std::string digits;
  digits.reserve(32);
  for (char c : text) {
    if (c == '-') continue;
    digits.push_back(c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Here the count is of digits without hyphens, hence 8, 12, 16 and 20 and not the indexes
    // is_hyphenated uses.
    if (i == 8 || i == 12 || i == 16 || i == 20) out.push_back('-');
    out.push_back(digits[i]);
  }
  return out;
}

bool secrets_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Differences are gathered with OR, so one mismatch stays set to the end; volatile keeps the
  // compiler from cutting the loop short.
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    difference = static_cast<unsigned char>(difference | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
  return difference == 0;
}

}  // namespace tavrelin::collaboration
