/*
 * Validates the arguments of a room command, posts to the relay with libcurl and reshapes the
 * answer into a descriptor. Control runs from the registered handler through checkRoomRequest,
 * which calls relayEndpoint, to createRoom, which calls descriptorFromRelay or refusalText once a
 * status is in. Arguments are checked before a transfer handle exists, so a bad address or header
 * value never reaches the network. Failures come back as sentences in the outcome.
 */
#include "cloud/cloud_room.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "net/curl_transfer.h"

namespace tavrelin::cloud {

namespace {

// A room descriptor is a few hundred bytes; anything far beyond is not one.
constexpr std::size_t kMaxBodyBytes = 256 * 1024;

std::string trimmed(const std::string& text) {
  const char* space = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(space);
  // Text of nothing but white space becomes empty, which for the creation key means that no
  // Authorization header is sent.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(space);
  return text.substr(first, last - first + 1);
}

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Header values go on a line of their own: nothing may end that line.
bool fitsInHeader(const std::string& value) {
  // The unsigned type matters: as negative chars, UTF-8 bytes from 0x80 up would count as below
  // 0x20 and be refused.
  return std::none_of(value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// A string member, or nothing for null, a missing key or another type.
std::optional<std::string> optionalString(const Json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  const auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Owns a libcurl URL handle for one scope. The handle is null when it could not be allocated, so
// test it before using part().
struct UrlHandle {
  UrlHandle() : url(curl_url()) {}
  ~UrlHandle() {
    if (url) curl_url_cleanup(url);
  }
  std::optional<std::string> part(CURLUPart which) const {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
    // libcurl allocates the text for the caller, so it is copied and then released with curl_free;
    // a part the URL lacks gives nothing.
    std::string value(text);
    curl_free(text);
    return value;
  }
  CURLU* url;
};

const char* reasonPhrase(long status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    // Null makes refusalText show the bare number.
    default: return nullptr;
  }
}

}  // namespace

CheckedRoomRequest relayEndpoint(const std::string& relayUrl) {
  UrlHandle url;
  if (!url.url) return {std::nullopt, kClientUnavailable};
  // Any scheme parses here, so that a wrong one is named as such.
  if (curl_url_set(url.url, CURLUPART_URL, relayUrl.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return {std::nullopt, kInvalidRelayUrl};
  const auto scheme = url.part(CURLUPART_SCHEME);
  const auto host = url.part(CURLUPART_HOST);
  if (!scheme || !host || host->empty()) return {std::nullopt, kInvalidRelayUrl};
  const std::string lowerScheme = lowercase(*scheme);
  const std::string lowerHost = lowercase(*host);
  // libcurl hands back an IPv6 host with its brackets, hence "[::1]". Names are compared as text
  // and not resolved, so http to localhost passes, while http to another name gives
  // kRelayNeedsHttps even if that name points at this computer.
  const bool loopback = lowerHost == "localhost" || lowerHost == "127.0.0.1" || lowerHost == "[::1]";
  if (lowerScheme != "https" && !(lowerScheme == "http" && loopback)) return {std::nullopt, kRelayNeedsHttps};
  // Setting a part to null removes it. The other parts stay, so a port survives: localhost with
  // port 8080 and path "/x?y=1" keeps host and port and ends in "/v1/rooms".
  if (curl_url_set(url.url, CURLUPART_PATH, "/v1/rooms", 0) != CURLUE_OK ||
      curl_url_set(url.url, CURLUPART_QUERY, nullptr, 0) != CURLUE_OK ||
      curl_url_set(url.url, CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK)
    return {std::nullopt, kInvalidRelayUrl};
  const auto endpoint = url.part(CURLUPART_URL);
  if (!endpoint) return {std::nullopt, kInvalidRelayUrl};
  RoomRequest request;
  request.endpoint = *endpoint;
  return {std::move(request), {}};
}

CheckedRoomRequest checkRoomRequest(const Json& args) {
  const auto relayUrl = optionalString(args, "relayUrl");
  if (!relayUrl) return {std::nullopt, kInvalidRelayUrl};
  CheckedRoomRequest checked = relayEndpoint(*relayUrl);
  if (!checked.request) return checked;
  RoomRequest& request = *checked.request;

  const auto feature = optionalString(args, "feature");
  // A missing feature, or one that is not a string, falls back to "collaboration"; a string other
  // than the two known names is refused.
  request.feature = feature.value_or("collaboration");
  if (request.feature != "collaboration" && request.feature != "internet-display")
    return {std::nullopt, kInvalidRoomRequest};
  request.organisation = optionalString(args, "organisationId").value_or("");
  request.bearer = trimmed(optionalString(args, "creationKey").value_or(""));
  // Runs after the key was trimmed, so a line break at the end of a pasted key is harmless, while
  // one inside it, or anywhere in the organisation, refuses the request.
  if (!fitsInHeader(request.organisation) || !fitsInHeader(request.bearer)) return {std::nullopt, kInvalidRoomRequest};
  return checked;
}

std::optional<Json> descriptorFromRelay(const std::string& body, const std::string& relayUrl) {
  // With exceptions off, unparsable text gives a discarded value, which is not an object and so
  // leaves by the same return as an array would.
  const Json answer = Json::parse(body, nullptr, false);
  if (!answer.is_object()) return std::nullopt;
  // Answers a pointer into `answer`, valid only while that lives, or null for a missing or
  // non-string member. The plain dereferences further down rely on the loop that first checks all
  // six names.
  const auto text = [&](const char* key) -> const std::string* {
    const auto it = answer.find(key);
    return it != answer.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
  };
  const auto lifetime = answer.find("expiresInSeconds");
  // A lifetime of 3600 or 0 passes; -5, 60.5 and "60" are refused.
  if (lifetime == answer.end() || !lifetime->is_number_unsigned()) return std::nullopt;
  for (const char* key : {"roomId", "mediaUrl", "protocolUrl", "pastorUrl", "observerUrl", "mediaSocketUrl"})
    if (!text(key)) return std::nullopt;

  Json descriptor = Json::object();
  descriptor["transport"] = "cloud";
  descriptor["sessionId"] = *text("roomId");
  descriptor["port"] = 0;
  // This is the relay address as the caller gave it, not the "/v1/rooms" endpoint.
  descriptor["localAddress"] = relayUrl;
  descriptor["mediaUrl"] = *text("mediaUrl");
  descriptor["protocolUrl"] = *text("protocolUrl");
  descriptor["pastorUrl"] = *text("pastorUrl");
  descriptor["observerUrl"] = *text("observerUrl");
  descriptor["expiresInSeconds"] = lifetime->get<std::uint64_t>();
  descriptor["pin"] = "";
  descriptor["mediaSocketUrl"] = *text("mediaSocketUrl");
  return descriptor;
}

std::string refusalText(long status) {
  switch (status) {
    case 401: return kSessionExpired;
    case 403: return kRoleMayNotCreate;
    case 503: return kVerificationUnavailable;
    default: break;
  }
  // A listed status gets its phrase, as in "relay refused room creation (404 Not Found)"; 599 is
  // not listed and gives "(599)".
  std::string code = std::to_string(status);
  if (const char* reason = reasonPhrase(status)) code += std::string(" ") + reason;
  return "relay refused room creation (" + code + ")";
}

CommandOutcome createRoom(const RoomRequest& request, const std::string& relayUrl, long limitMs) {
  net::initialiseCurlOnce();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return CommandOutcome::failure(kClientUnavailable);

  curl_slist* headers = nullptr;
  const auto add = [&headers](const std::string& line) {
    // On failure the append returns null and leaves the old list intact, so `headers` is replaced
    // only on success and the lines added so far can still be freed.
    curl_slist* grown = curl_slist_append(headers, line.c_str());
    if (grown) headers = grown;
    return grown != nullptr;
  };
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerGuard(nullptr, &curl_slist_free_all);
  // `prepared` turns false at the first failed step and the && then skips the rest, so a
  // half-configured request is not sent. A header name with nothing after its colon, as used
  // below, makes libcurl drop its own header of that name.
  bool prepared = add("x-tavrelin-feature: " + request.feature);
  if (!request.organisation.empty()) prepared = prepared && add("x-tavrelin-organisation: " + request.organisation);
  if (!request.bearer.empty()) prepared = prepared && add("Authorization: Bearer " + request.bearer);
  // No body, so no body type and no waiting for "100 Continue".
  prepared = prepared && add("Content-Type:") && add("Expect:") && add("Accept: application/json");
  // Takes ownership once the head of the list is final, even after a failed add. libcurl does not
  // copy the list, so it must stay alive until the transfer has ended.
  headerGuard.reset(headers);

  net::BodySink body(kMaxBodyBytes);
  CURL* handle = curl.get();
  prepared = prepared && net::prepareBoundedRequest(handle, request.endpoint, limitMs, true, body);
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_POST, 1L) == CURLE_OK;
  // Without explicit empty fields, a libcurl POST would take its body from the read callback,
  // which reads standard input by default.
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "") == CURLE_OK;
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, 0L) == CURLE_OK;
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers) == CURLE_OK;
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  // The value 2 requires the certificate to match the host name, beyond the trusted chain that the
  // peer check asks for.
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  if (!prepared) return CommandOutcome::failure(kClientUnavailable);

  const CURLcode result = curl_easy_perform(handle);
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // The status stays 0 when no response arrived, for example after a failed name lookup,
  // connection or TLS handshake.
  if (status == 0) return CommandOutcome::failure(kRelayUnreachable);
  if (status >= 200 && status <= 299) {
    // A body cut short (time ran out, or far too large) is no descriptor.
    if (result != CURLE_OK || body.tooLarge) {
      // Running out of time after a 200 status line counts as unreachable; an oversized body or
      // another transfer error counts as an invalid descriptor.
      return CommandOutcome::failure(result == CURLE_OPERATION_TIMEDOUT ? kRelayUnreachable : kInvalidDescriptor);
    }
    auto descriptor = descriptorFromRelay(body.bytes, relayUrl);
    if (!descriptor) return CommandOutcome::failure(kInvalidDescriptor);
    return CommandOutcome::success(std::move(*descriptor));
  }
  // The transfer result is not consulted here, so a 503 whose body broke off still gives its own
  // sentence.
  return CommandOutcome::failure(refusalText(status));
}

void registerCloudCommands(CommandDispatcher& dispatcher) {
  dispatcher.addAsync("create_cloud_collaboration_room", [](const Json& args) {
    const CheckedRoomRequest checked = checkRoomRequest(args);
    if (!checked.request) return CommandOutcome::failure(checked.error);
    // Reading relayUrl directly relies on the check above having succeeded, which proves that it
    // is present and a string.
    return createRoom(*checked.request, args["relayUrl"].get<std::string>());
  });
}

}  // namespace tavrelin::cloud
