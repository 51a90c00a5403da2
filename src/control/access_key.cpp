/*
 * Makes random control keys, checks their form and compares them, and holds the current key behind
 * a mutex. Replacing the key and raising its generation happen under one lock.
 */
#include "access_key.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace tavrelin::control {

std::string generate_key() {
  // A negative result alone means failure; repeated initialisation returns 1 and is fine.
  if (sodium_init() < 0) throw std::runtime_error("no secure random source");
  std::array<unsigned char, kKeyBytes> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string text(sodium_base64_ENCODED_LEN(kKeyBytes, variant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
  sodium_memzero(bytes.data(), bytes.size());
  // The encoder also writes a terminating zero, so the buffer has 44 bytes; this drops it.
  text.resize(kKeyCharacters);
  return text;
}

bool is_well_formed_key(std::string_view text) {
  if (text.size() != kKeyCharacters) return false;
  for (const char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool keys_match(std::string_view expected, std::string_view presented) {
  // Without this, an empty presented key would match a holder whose key was not yet set.
  if (expected.empty()) return false;
  // The length of a key is no secret (every key has 43 characters); the
  // content is compared in full whatever it holds.
  if (presented.size() != expected.size()) return false;
  return sodium_memcmp(expected.data(), presented.data(), expected.size()) == 0;
}

// The generation rises even when the new key equals the old one.
void AccessKey::set(std::string key) {
  std::lock_guard<std::mutex> lock(mutex_);
  key_ = std::move(key);
  ++generation_;
}

std::string AccessKey::get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return key_;
}

bool AccessKey::matches(std::string_view presented) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return keys_match(key_, presented);
}

std::uint64_t AccessKey::generation() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return generation_;
}

}  // namespace tavrelin::control
