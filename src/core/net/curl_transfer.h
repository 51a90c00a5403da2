#pragma once
// Small pieces every libcurl caller of the native side shares: one-time
// library start-up, a response body collector with a size limit, and the
// options of a single bounded request.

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

// Trusts the certificate authorities of the file named by the standard
// SSL_CERT_FILE variable instead of the system's, when it is set (a private
// authority, as in tests on this computer). False when libcurl refused it.
bool useCertificateFileSetting(void* handle);

// One request to `url` that ends within `limitMs`, follows no redirect, uses
// only plain HTTP (or HTTPS too when `allowHttps`, trusting SSL_CERT_FILE as
// above) and collects its body into `body`. False when libcurl refused an option.
bool prepareBoundedRequest(void* handle, const std::string& url, long limitMs, bool allowHttps, BodySink& body);

}  // namespace tavrelin::net
