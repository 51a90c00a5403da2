#pragma once
// How many connections the room holds open, in total and per source address,
// and the descriptor limit of the process that bounds them.

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace tavrelin::collaboration {

// Raises the soft limit on open descriptors to the hard limit (on macOS the
// default soft limit is 256, which a room of phones would exhaust). Answers
// the soft limit in force afterwards; 0 when it is unlimited.
std::size_t raise_descriptor_limit();

class ConnectionCaps {
 public:
  ConnectionCaps(std::size_t total, std::size_t per_address) : total_(total), per_address_(per_address) {}

  enum class Admission { Admitted, OverAddress, OverTotal };
  // Counts a new connection from `address` unless a cap is reached.
  Admission admit(const std::string& address);
  // The connection from `address` has closed.
  void release(const std::string& address);

  std::size_t open();
  std::size_t open_from(const std::string& address);
  std::size_t total_cap() const { return total_; }

 private:
  const std::size_t total_;
  const std::size_t per_address_;
  std::mutex mutex_;
  std::size_t open_ = 0;
  std::map<std::string, std::size_t> by_address_;
};

}  // namespace tavrelin::collaboration
