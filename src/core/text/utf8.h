#pragma once
// UTF-8 helpers for text that arrives from outside (pages, exception
// messages, file names). Nothing here throws on malformed input.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrelin::text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes one character at the start of `bytes`. Sets `consumed` to the number
// of bytes it used (at least 1 when `bytes` is not empty). A malformed or
// truncated sequence, an overlong form, a surrogate or a value past U+10FFFF
// yields U+FFFD and consumes exactly one byte. Async-signal-safe.
char32_t decodeOne(const char* bytes, std::size_t size, std::size_t& consumed) noexcept;

// Writes the UTF-8 form of `c` into `out` (room for 4 bytes); returns its
// length. Async-signal-safe.
std::size_t encodeOne(char32_t c, char* out) noexcept;

// A valid UTF-8 copy: every malformed byte becomes U+FFFD.
std::string sanitise(std::string_view bytes);

// The first `maxCharacters` Unicode characters of `bytes`, never cutting a
// character in two. Malformed bytes are replaced by U+FFFD and count as one
// character each.
std::string truncateCharacters(std::string_view bytes, std::size_t maxCharacters);

}  // namespace tavrelin::text
