/*
 * Turns a page's JSON arguments into one HTTP GET and its answer back into JSON. checkRequest vets
 * host, port and path and builds the address; sendRequest performs the transfer and wraps status
 * and body. The registered command joins the two and stops at the first error sentence.
 * sendRequest does not check its address again, so page input has to pass through checkRequest
 * first.
 */
#include "propresenter/propresenter_request.h"

#include <curl/curl.h>

#include <memory>

#include "net/curl_transfer.h"

namespace tavrelin::propresenter {

namespace {

// A hostile or broken server could stream without end; a macro list is small.
constexpr std::size_t kMaxBodyBytes = 8 * 1024 * 1024;

// Text made only of white space comes back empty, which validHost then refuses.
std::string trimmed(const std::string& text) {
  const char* space = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(space);
  return text.substr(first, last - first + 1);
}

// Because the host is pasted into the URL, the allowed characters leave out "/", "@", "?", "#",
// brackets and white space, with which it could change other parts of the address. The colon is
// there for IPv6 literals.
bool validHost(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  for (unsigned char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == ':' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool supportedPath(const std::string& path) {
  const bool list = path == "/v1/macros";
  const std::string prefix = "/v1/macro/";
  const std::string suffix = "/trigger";
  // The length test stops prefix and suffix from sharing a slash. "/v1/macro/trigger" has 17
  // characters and matches both ends, but 10 + 8 = 18 are required, so it is refused.
  const bool trigger = path.size() >= prefix.size() + suffix.size() && startsWith(path, prefix) && endsWith(path, suffix);
  if (!list && !trigger) return false;
  // Stops a path that matches at both ends from climbing elsewhere with ".." or adding a query or
  // fragment.
  if (path.find("..") != std::string::npos || path.find('?') != std::string::npos ||
      path.find('#') != std::string::npos) {
    return false;
  }
  // Nothing that could end the request line or start a header.
  for (unsigned char c : path) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

// Gives nothing for a missing port, a text such as "80", a fraction or a value outside 0 to 65535.
// Zero passes here and is refused by checkRequest.
std::optional<long> portOf(const Json& args) {
  if (!args.is_object()) return std::nullopt;
  const auto it = args.find("port");
  if (it == args.end() || !it->is_number_integer()) return std::nullopt;
  // Large unsigned values are compared as unsigned, before any narrowing: 65535 is kept and 65536
  // refused.
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    return value <= 65535 ? std::optional<long>(static_cast<long>(value)) : std::nullopt;
  }
  const auto value = it->get<std::int64_t>();
  if (value < 0 || value > 65535) return std::nullopt;
  return static_cast<long>(value);
}

// A missing or non-string value becomes empty text, which the host and path checks both refuse, so
// no separate type error is needed.
std::string stringOf(const Json& args, const char* key) {
  if (!args.is_object()) return {};
  const auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

CheckedRequest checkRequest(const Json& args) {
  const std::string host = trimmed(stringOf(args, "host"));
  if (!validHost(host)) return {{}, kInvalidHost};
  const auto port = portOf(args);
  if (!port || *port == 0) return {{}, kInvalidPort};
  const std::string path = stringOf(args, "path");
  if (!supportedPath(path)) return {{}, kUnsupportedPath};
  // An IPv6 literal needs brackets in a URL, or its colons would be confused with the one before
  // the port.
  const std::string address = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return {"http://" + address + ":" + std::to_string(*port) + path, {}};
}

CommandOutcome sendRequest(const std::string& url, long limitMs) {
  net::initialiseCurlOnce();
  // The smart pointer frees the handle on every return path below.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return CommandOutcome::failure(kCannotPrepare);
  net::BodySink body(kMaxBodyBytes);
  CURL* handle = curl.get();
  bool prepared = net::prepareBoundedRequest(handle, url, limitMs, false, body);
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  // The ProPresenter computer is on the local network: never through a proxy.
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_NOPROXY, "*") == CURLE_OK;
  if (!prepared) return CommandOutcome::failure(kCannotPrepare);

  const CURLcode result = curl_easy_perform(handle);
  // Stays 0 when no response arrived, which the failure test below relies on.
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // A body cut short (too large, or the time ran out while reading) still
  // carries the status that arrived; only a request with no answer fails.
  if (result != CURLE_OK && status == 0) return CommandOutcome::failure(kUnreachable);

  Json parsed = nullptr;
  // An incomplete body is not parsed; the page gets null for it, as it does for an empty body or
  // one that is not JSON.
  if (result == CURLE_OK && !body.tooLarge && !body.bytes.empty()) {
    // The last argument turns exceptions off, so bad JSON comes back as a discarded value.
    parsed = Json::parse(body.bytes, nullptr, false);
    if (parsed.is_discarded()) parsed = nullptr;
  }
  Json answer = Json::object();
  answer["status"] = status;
  answer["body"] = std::move(parsed);
  return CommandOutcome::success(std::move(answer));
}

void registerProPresenterCommands(CommandDispatcher& dispatcher) {
  dispatcher.addAsync("propresenter_request", [](const Json& args) {
    const CheckedRequest checked = checkRequest(args);
    if (!checked.error.empty()) return CommandOutcome::failure(checked.error);
    return sendRequest(checked.url);
  });
}

}  // namespace tavrelin::propresenter
