/*
 * Fetches an https address with libcurl, either into a string or into a new file. Both public
 * functions get a configured handle from prepare(), attach a sink with its write callback and run
 * one blocking transfer, and the callback enforces the size cap as data comes in. A callback stops
 * the transfer by returning fewer bytes than it was given, which libcurl treats as a write error.
 * Only a completed transfer with status 200 counts as success.
 */
#include "update/https_get.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "net/curl_transfer.h"
#include "update/update_feed.h"

namespace tavrelin::update {

namespace {

using Handle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// Returns an empty handle when the address is refused or an option here cannot be set, so no
// transfer runs with one of these limits or checks missing. The handle keeps its own copy of the
// strings, so `url` need not outlive it.
Handle prepare(const std::string& url, const GetLimits& limits) {
  net::initialiseCurlOnce();
  Handle curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl || !isHttpsUrl(url)) return Handle(nullptr, &curl_easy_cleanup);
  CURL* h = curl.get();
  bool ok = curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.connectMs) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds) == CURLE_OK;
  if (limits.totalMs > 0) ok = ok && curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limits.totalMs) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L) == CURLE_OK;
#if LIBCURL_VERSION_NUM >= 0x075500
  // Both lists are needed: the first limits the address asked for, the second the addresses that
  // redirects lead to. The other branch sets the same limits as bit masks for older libcurl.
  ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
#else
  ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS)) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS)) == CURLE_OK;
#endif
  ok = ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  ok = ok && net::useCertificateFileSetting(h);
  if (!ok) return Handle(nullptr, &curl_easy_cleanup);
  return curl;
}

long statusOf(CURL* h) {
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

struct TextSink {
  std::string body;
  std::uint64_t maxBytes = 0;
};

size_t collectText(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<TextSink*>(user);
  const size_t bytes = size * count;
  // A maxBytes of 0 means no cap. With a cap of 100 and 60 bytes held, 40 more are taken and 41
  // are refused.
  if (sink->maxBytes && sink->body.size() + bytes > sink->maxBytes) return 0;
  sink->body.append(data, bytes);
  return bytes;
}

struct FileSink {
  std::FILE* file = nullptr;
  CURL* handle = nullptr;
  const DownloadWatcher* watcher = nullptr;
  std::uint64_t written = 0;
  std::uint64_t maxBytes = 0;
  bool announced = false;
};

size_t collectFile(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  const size_t bytes = size * count;
  if (!sink->announced) {
    sink->announced = true;
    // Checked on the first chunk, before anything is written, so an error page reaches neither the
    // file nor the watcher.
    if (statusOf(sink->handle) != 200) return 0;
    // Stays negative when the server gives no length. The watcher then gets nullopt, and only the
    // running count below enforces the cap.
    curl_off_t length = -1;
    curl_easy_getinfo(sink->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (sink->maxBytes && length > 0 && static_cast<std::uint64_t>(length) > sink->maxBytes) return 0;
    if (sink->watcher->started) {
      sink->watcher->started(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                         : std::nullopt);
    }
  }
  if (sink->maxBytes && sink->written + bytes > sink->maxBytes) return 0;
  if (std::fwrite(data, 1, bytes, sink->file) != bytes) return 0;
  sink->written += bytes;
  if (sink->watcher->chunk && !sink->watcher->chunk(bytes)) return 0;
  return bytes;
}

}  // namespace

std::optional<std::string> fetchText(const std::string& url, const GetLimits& limits) noexcept {
  try {
    auto curl = prepare(url, limits);
    if (!curl) return std::nullopt;
    TextSink sink;
    sink.maxBytes = limits.maxBytes;
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &collectText);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    if (curl_easy_perform(curl.get()) != CURLE_OK || statusOf(curl.get()) != 200) return std::nullopt;
    return std::move(sink.body);
  } catch (...) {
    return std::nullopt;
  }
}

bool downloadFile(const std::string& url, const std::filesystem::path& target, const GetLimits& limits,
                  const DownloadWatcher& watcher) noexcept {
  std::FILE* file = nullptr;
  bool ok = false;
  try {
    auto curl = prepare(url, limits);
    // The "x" makes fopen fail if the target exists. `file` then stays null, so the cleanup below
    // leaves that existing file alone.
    if (curl) file = std::fopen(target.c_str(), "wbx");
    if (curl && file) {
      FileSink sink;
      sink.file = file;
      sink.handle = curl.get();
      sink.watcher = &watcher;
      sink.maxBytes = limits.maxBytes;
      curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &collectFile);
      curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
      ok = curl_easy_perform(curl.get()) == CURLE_OK && statusOf(curl.get()) == 200 && sink.announced;
    }
  } catch (...) {
    ok = false;
  }
  // Closing writes out buffered data, so a full disk may show only here. This has to come before
  // the decision to remove the file.
  if (file && std::fclose(file) != 0) ok = false;
  if (!ok) {
    std::error_code ignored;
    if (file) std::filesystem::remove(target, ignored);
  }
  return ok;
}

}  // namespace tavrelin::update
