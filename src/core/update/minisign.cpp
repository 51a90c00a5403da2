/*
 * Parses minisign keys and signatures and checks data or a file against them with libsodium. Both
 * verify functions run precheck() first, which parses the signature text and compares key ids, so
 * an unusable signature is turned down before a file is opened. They then choose the signed
 * message, either the raw bytes or their BLAKE2b hash, and hand it to finish(), which checks the
 * two Ed25519 signatures in turn.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace tavrelin::update {

namespace {

constexpr std::size_t kMaxSignatureText = 16 * 1024;
constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";
// Signatures of packages bigger than this are made over their BLAKE2b hash
// ("ED"); the legacy form signs the bytes themselves and is read whole.
constexpr std::uintmax_t kMaxLegacySignedBytes = 64ull * 1024 * 1024;

bool sodiumReady() {
  // The static runs sodium_init() once, even with several threads. It returns 1 when the library
  // was already set up, so only a negative value means failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::vector<unsigned char>> fromBase64(std::string_view text) {
  // Room for the whole groups of four plus 3 spare bytes: 56 characters give 14 * 3 + 3 = 45, and
  // a key line needs 42.
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \r\n\t", &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  // Decoding stops at the first character that is neither Base64 nor skipped white space. Anything
  // left over makes the whole text invalid.
  if (end != text.data() + text.size()) return std::nullopt;
  out.resize(length);
  return out;
}

// The rows are views into `text`, which must outlive them. Empty rows are kept because
// parseSignature() goes by row number; a final newline adds no extra row.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    auto line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    start = end + 1;
  }
  return out;
}

bool startsWith(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && text.substr(0, head.size()) == head;
}

// The file's own text: used as is when it looks like one, else decoded.
std::optional<std::string> fileText(std::string_view text) {
  if (startsWith(text, kUntrusted)) return std::string(text);
  auto decoded = fromBase64(text);
  if (!decoded) return std::nullopt;
  return std::string(decoded->begin(), decoded->end());
}

struct Signature {
  bool prehashed = false;
  std::array<unsigned char, 8> keyId{};
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  std::string trustedComment;
  std::array<unsigned char, crypto_sign_BYTES> globalSignature{};
};

std::optional<Signature> parseSignature(std::string_view text) {
  if (text.size() > kMaxSignatureText) return std::nullopt;
  const auto file = fileText(text);
  if (!file) return std::nullopt;
  const auto rows = lines(*file);
  if (rows.size() < 4 || !startsWith(rows[0], kUntrusted) || !startsWith(rows[2], kTrusted)) return std::nullopt;
  const auto body = fromBase64(rows[1]);
  // 2 bytes of algorithm, 8 of key id and 64 of signature make 74. The copies below rely on this
  // exact size.
  if (!body || body->size() != 2 + 8 + crypto_sign_BYTES) return std::nullopt;
  Signature sig;
  if ((*body)[0] == 'E' && (*body)[1] == 'D') {
    sig.prehashed = true;
  } else if (!((*body)[0] == 'E' && (*body)[1] == 'd')) {
    return std::nullopt;
  }
  std::memcpy(sig.keyId.data(), body->data() + 2, 8);
  std::memcpy(sig.signature.data(), body->data() + 10, crypto_sign_BYTES);
  // The space at the end of kTrusted is cut off too, so this holds just the comment bytes that the
  // global signature covers.
  sig.trustedComment = std::string(rows[2].substr(kTrusted.size()));
  const auto global = fromBase64(rows[3]);
  if (!global || global->size() != crypto_sign_BYTES) return std::nullopt;
  std::memcpy(sig.globalSignature.data(), global->data(), crypto_sign_BYTES);
  return sig;
}

SignatureCheck finish(const PublicKey& key, const Signature& sig, const unsigned char* message, std::size_t length) {
  if (crypto_sign_verify_detached(sig.signature.data(), message, length, key.key.data()) != 0) {
    return SignatureCheck::BadSignature;
  }
  // The global signature covers the 64 signature bytes followed by the comment, which ties the
  // comment to this one package signature.
  std::vector<unsigned char> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trustedComment.begin(), sig.trustedComment.end());
  if (crypto_sign_verify_detached(sig.globalSignature.data(), global.data(), global.size(), key.key.data()) != 0) {
    return SignatureCheck::BadTrustedComment;
  }
  return SignatureCheck::Valid;
}

// Everything that can be decided before the package is read.
std::optional<SignatureCheck> precheck(const PublicKey& key, std::string_view signature, Signature& out) {
  if (!sodiumReady()) return SignatureCheck::Malformed;
  auto sig = parseSignature(signature);
  if (!sig) return SignatureCheck::Malformed;
  if (sodium_memcmp(sig->keyId.data(), key.keyId.data(), key.keyId.size()) != 0) return SignatureCheck::WrongKey;
  // Filled only when the caller is to go on, which the empty result tells it.
  out = std::move(*sig);
  return std::nullopt;
}

}  // namespace

std::optional<PublicKey> parsePublicKey(std::string_view text) noexcept {
  try {
    if (!sodiumReady()) return std::nullopt;
    std::string file(text);
    // A bare key line is 42 bytes in Base64, which is 56 characters, so longer text without the
    // comment head is taken as a whole key file encoded once more.
    if (!startsWith(text, kUntrusted) && text.size() > 60) {
      auto decoded = fromBase64(text);
      if (!decoded) return std::nullopt;
      file.assign(decoded->begin(), decoded->end());
    }
    std::string_view keyLine;
    for (auto row : lines(file)) {
      // The last row that is neither empty nor a comment wins. With no such row, the empty line
      // decodes to 0 bytes and fails the size test.
      if (!row.empty() && !startsWith(row, kUntrusted)) keyLine = row;
    }
    const auto body = fromBase64(keyLine);
    if (!body || body->size() != 2 + 8 + 32 || (*body)[0] != 'E' || (*body)[1] != 'd') return std::nullopt;
    PublicKey key;
    std::memcpy(key.keyId.data(), body->data() + 2, 8);
    std::memcpy(key.key.data(), body->data() + 10, 32);
    return key;
  } catch (...) {
    return std::nullopt;
  }
}

SignatureCheck verifySignature(const PublicKey& key, std::string_view data, std::string_view signature) noexcept {
  try {
    Signature sig;
    if (auto early = precheck(key, signature, sig)) return *early;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    if (!sig.prehashed) return finish(key, sig, bytes, data.size());
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), bytes, data.size(), nullptr, 0);
    return finish(key, sig, hash.data(), hash.size());
  } catch (...) {
    return SignatureCheck::Malformed;
  }
}

SignatureCheck verifyFileSignature(const PublicKey& key, const std::filesystem::path& file,
                                   std::string_view signature) noexcept {
  try {
    Signature sig;
    if (auto early = precheck(key, signature, sig)) return *early;
    std::ifstream in(file, std::ios::binary);
    if (!in) return SignatureCheck::Unreadable;
    if (!sig.prehashed) {
      std::error_code error;
      const auto size = std::filesystem::file_size(file, error);
      if (error || size > kMaxLegacySignedBytes) return SignatureCheck::Unreadable;
      std::string data(static_cast<std::size_t>(size), '\0');
      if (!in.read(data.data(), static_cast<std::streamsize>(data.size()))) return SignatureCheck::Unreadable;
      return finish(key, sig, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    }
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<char> chunk(1 << 16);
    while (in) {
      // The last read is usually short and sets the fail flag, so gcount() and not the stream
      // state says how much to hash.
      in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      const auto got = in.gcount();
      if (got > 0) {
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(chunk.data()),
                                  static_cast<unsigned long long>(got));
      }
    }
    // Reaching the end also leaves the stream failed, so bad() is what tells a real read error
    // from a normal end.
    if (in.bad()) return SignatureCheck::Unreadable;
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    return finish(key, sig, hash.data(), hash.size());
  } catch (...) {
    return SignatureCheck::Malformed;
  }
}

}  // namespace tavrelin::update
