#include "net/curl_transfer.h"

#include <curl/curl.h>

#include <mutex>

namespace tavrelin::net {

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t total = size * count;
  if (sink->bytes.size() + total > sink->limit) {
    sink->tooLarge = true;
    return 0;  // ends the transfer
  }
  sink->bytes.append(data, total);
  return total;
}

}  // namespace tavrelin::net
