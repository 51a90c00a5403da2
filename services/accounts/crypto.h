#pragma once
// Secrets of the account service: password hashes (Argon2id through
// libsodium), random tokens that are stored only as their SHA-256, and
// comparisons that take the same time whatever the input.

#include <string>
#include <string_view>

namespace tavrelin::accounts {

// Must run once before any other function here; false when libsodium cannot start.
bool initialiseCrypto();

struct PasswordCost {
  unsigned long long opsLimit;
  std::size_t memLimit;
};
// Argon2id's interactive limits (64 MiB): what the service uses.
PasswordCost interactivePasswordCost();
// The smallest cost libsodium allows: for tests only.
PasswordCost minimumPasswordCost();

// An encoded Argon2id hash with its salt and cost; empty when out of memory.
std::string hashPassword(std::string_view password, PasswordCost cost);
bool verifyPassword(std::string_view encodedHash, std::string_view password);

// 32 random bytes as URL-safe base64 without padding.
std::string randomToken();
// A random version 4 UUID.
std::string randomUuid();
// Lower-case hex SHA-256: the form in which tokens are stored.
std::string tokenDigest(std::string_view token);

bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace tavrelin::accounts
