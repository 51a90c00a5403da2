/*
 * Sets up libcurl for a single request with a time limit and a size limit. prepareBoundedRequest
 * attaches collectBody and the caller's BodySink to the handle; during the transfer libcurl then
 * hands each piece of the body to collectBody, which fills the sink.
 */
#include "net/curl_transfer.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

namespace tavrelin::net {

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const std::size_t total = size * count;
  // A body of exactly the limit is kept. The piece that would pass it is dropped whole, and
  // tooLarge tells this ending apart from a network failure.
  if (sink->bytes.size() + total > sink->limit) {
    sink->tooLarge = true;
    return 0;  // ends the transfer
  }
  sink->bytes.append(data, total);
  return total;
}

bool useCertificateFileSetting(void* curl) {
  const char* bundle = std::getenv("SSL_CERT_FILE");
  // Unset and empty both leave libcurl's default authorities in place and count as success.
  if (!bundle || !*bundle) return true;
  return curl_easy_setopt(static_cast<CURL*>(curl), CURLOPT_CAINFO, bundle) == CURLE_OK;
}

// The handle keeps a pointer to `body`, so the sink must outlive the transfer. After the first
// refused option the rest are skipped.
bool prepareBoundedRequest(void* curl, const std::string& url, long limitMs, bool allowHttps, BodySink& body) {
  CURL* handle = static_cast<CURL*>(curl);
  bool prepared = curl_easy_setopt(handle, CURLOPT_URL, url.c_str()) == CURLE_OK;
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, limitMs) == CURLE_OK;
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, limitMs) == CURLE_OK;
  // Keeps libcurl from using signals for its timeouts, which is needed when transfers run on
  // background threads.
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
#if LIBCURL_VERSION_NUM >= 0x075500
  // Newer libcurl takes protocol names as text, older releases the bit mask below; both branches
  // allow the same protocols.
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, allowHttps ? "http,https" : "http") == CURLE_OK;
#else
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_PROTOCOLS,
                                          static_cast<long>(allowHttps ? (CURLPROTO_HTTP | CURLPROTO_HTTPS) : CURLPROTO_HTTP)) == CURLE_OK;
#endif
  if (allowHttps) prepared = prepared && useCertificateFileSetting(handle);
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collectBody) == CURLE_OK;
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body) == CURLE_OK;
  return prepared;
}

}  // namespace tavrelin::net
