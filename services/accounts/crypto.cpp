/*
 * Wraps libsodium for password hashing, random identifiers and secret comparison. Results leave as
 * printable text, built in fixed buffers that the library or snprintf ends with a zero byte.
 * Comparison builds on tokenDigest, whose fixed length it relies on.
 */
#include "crypto.h"

#include <sodium.h>

#include <array>
#include <cstdio>

namespace tavrelin::accounts {

// sodium_init returns 1 when it has already run, so a repeated call also counts as success.
bool initialiseCrypto() { return sodium_init() >= 0; }

PasswordCost interactivePasswordCost() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordCost minimumPasswordCost() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

std::string hashPassword(std::string_view password, PasswordCost cost) {
  std::array<char, crypto_pwhash_STRBYTES> out{};
  if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(), cost.opsLimit, cost.memLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return {};
  }
  return std::string(out.data());
}

// The salt and cost are read from the hash itself, so hashes made with another PasswordCost still
// verify. The copy supplies the terminating zero that libsodium needs and a string_view does not
// promise.
bool verifyPassword(std::string_view encodedHash, std::string_view password) {
  const std::string hash(encodedHash);
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string randomToken() {
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // 32 bytes become 43 characters, plus the terminating zero.
  std::array<char, sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)> out{};
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  sodium_memzero(bytes.data(), bytes.size());
  return std::string(out.data());
}

std::string randomUuid() {
  std::array<unsigned char, 16> b{};
  randombytes_buf(b.data(), b.size());
  // The high four bits hold the version and the low four stay random: 0xAB becomes 0x4B.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  // The top two bits are set to the variant 10, so 0xFF becomes 0xBF.
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

std::string tokenDigest(std::string_view token) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()), token.size());
  std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  return std::string(hex.data());
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
  // Compare digests so that the length of the secret does not leak either.
  const std::string da = tokenDigest(a);
  const std::string db = tokenDigest(b);
  // Both digests are 64 characters, so da.size() is a valid length for either side, even when a
  // and b differ in length.
  return sodium_memcmp(da.data(), db.data(), da.size()) == 0;
}

}  // namespace tavrelin::accounts
