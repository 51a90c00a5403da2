#pragma once
// The control key: 32 random bytes written as base64url without padding
// (43 characters), compared in constant time. The holder is shared by the
// listener's threads and the commands that replace the key.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace tavrelin::control {

inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kKeyCharacters = 43;

// A new key from the system's secure random source.
std::string generate_key();

// Whether `text` has the shape of a key this program makes.
bool is_well_formed_key(std::string_view text);

// Compares a presented key with the expected one without letting the time
// taken depend on where they differ. An empty expected key matches nothing.
bool keys_match(std::string_view expected, std::string_view presented);

class AccessKey {
 public:
  void set(std::string key);
  std::string get() const;
  bool matches(std::string_view presented) const;
  // Counts replacements, so a socket can tell that the key it opened with
  // has gone.
  std::uint64_t generation() const;

 private:
  mutable std::mutex mutex_;
  std::string key_;
  std::uint64_t generation_ = 0;
};

}  // namespace tavrelin::control
