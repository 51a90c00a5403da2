/*
 * Decodes and encodes UTF-8 one code point at a time and builds text clean-up on top of that.
 * truncateCharacters decodes each character and encodes it again, so malformed input leaves as
 * replacement characters and the output is valid UTF-8.
 */
#include "text/utf8.h"

namespace tavrelin::text {

namespace {
bool isContinuation(unsigned char b) noexcept { return (b & 0xC0) == 0x80; }
}  // namespace

// Malformed input consumes one byte, so a caller's loop moves on and retries at the next byte. For
// E2 82 AC the lead gives 2, then 0x82, then 0x20AC, with three bytes consumed.
char32_t decodeOne(const char* bytes, std::size_t size, std::size_t& consumed) noexcept {
  consumed = size == 0 ? 0 : 1;
  if (size == 0) return kReplacementCharacter;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char lead = p[0];
  if (lead < 0x80) return lead;

  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return kReplacementCharacter;
  }
  if (size < length) return kReplacementCharacter;
  for (std::size_t i = 1; i < length; ++i) {
    if (!isContinuation(p[i])) return kReplacementCharacter;
    value = (value << 6) | (p[i] & 0x3F);
  }
  // Refuses overlong forms, values past Unicode's end and surrogates. C0 80 would decode to 0,
  // below the two-byte minimum of 0x80.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kReplacementCharacter;
  consumed = length;
  return value;
}

// `out` needs room for four bytes; no terminator is written.
std::size_t encodeOne(char32_t c, char* out) noexcept {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

std::string truncateCharacters(std::string_view bytes, std::size_t maxCharacters) {
  std::string out;
  // Only a first estimate: a stray byte grows into a three-byte replacement character, and the
  // string then enlarges itself.
  out.reserve(bytes.size() < 4 * maxCharacters ? bytes.size() : 4 * maxCharacters);
  std::size_t characters = 0;
  std::size_t at = 0;
  while (at < bytes.size() && characters < maxCharacters) {
    std::size_t used = 0;
    const char32_t c = decodeOne(bytes.data() + at, bytes.size() - at, used);
    char buffer[4];
    out.append(buffer, encodeOne(c, buffer));
    at += used;
    ++characters;
  }
  return out;
}

// Each character uses at least one byte, so this limit never cuts anything off.
std::string sanitise(std::string_view bytes) { return truncateCharacters(bytes, bytes.size()); }

}  // namespace tavrelin::text
