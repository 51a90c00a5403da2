#pragma once
// Small pieces every libcurl caller of the native side shares: one-time
// library start-up and a response body collector with a size limit.

#include <cstddef>
#include <string>

namespace tavrelin::net {

// curl_global_init, once per process.
void initialiseCurlOnce();

struct BodySink {
  explicit BodySink(std::size_t limit) : limit(limit) {}
  std::size_t limit;
  std::string bytes;
  bool tooLarge = false;
};

// A CURLOPT_WRITEFUNCTION for a BodySink (CURLOPT_WRITEDATA); a body over
// its limit ends the transfer.
std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* sink);

}  // namespace tavrelin::net
