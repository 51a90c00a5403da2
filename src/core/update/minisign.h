#pragma once
// Checking minisign signatures (Ed25519 through libsodium). A package is
// accepted only when its signature was made by the configured key, over
// exactly these bytes, and the trusted comment carries its own valid global
// signature.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tavrelin::update {

struct PublicKey {
  std::array<unsigned char, 8> keyId{};
  std::array<unsigned char, 32> key{};
};

enum class SignatureCheck {
  Valid,
  Malformed,            // not a minisign signature at all
  WrongKey,             // made by another key
  BadSignature,         // the bytes are not the ones that were signed
  BadTrustedComment,    // the trusted comment was changed
  Unreadable,           // the package could not be read
};

// The key from the Base64 text of a public-key file, from the public-key
// file itself, or from its bare key line.
std::optional<PublicKey> parsePublicKey(std::string_view text) noexcept;

// `signature` is the .minisig file's text, or the Base64 text of it.
SignatureCheck verifySignature(const PublicKey& key, std::string_view data, std::string_view signature) noexcept;
SignatureCheck verifyFileSignature(const PublicKey& key, const std::filesystem::path& file,
                                   std::string_view signature) noexcept;

}  // namespace tavrelin::update
