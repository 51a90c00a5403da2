/*
 * Decides whether a caller may create a room by asking the account service with the caller's own
 * token. check_with_account_service makes the HTTPS call through call_account_service and passes
 * status and body to verdict_for, which looks for a row with a suitable role. A failure on the way
 * gives an AccountReply with reached still false, which ends as Unavailable and not as a refusal.
 */
#include "account_check.h"

#include <curl/curl.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "net/curl_transfer.h"

namespace tavrelin::relay {

namespace {
constexpr std::size_t kMaxBodyBytes = 1024 * 1024;
}

bool role_may_create_rooms(const std::string& role) {
  return role == "owner" || role == "admin" || role == "operator";
}

CreationVerdict verdict_for(long status, const std::string& body, const std::string& organisation) {
  if (status == 401) return CreationVerdict::SessionExpired;
  if (status != 200) return CreationVerdict::Unavailable;
  // With exceptions off, bad JSON gives a discarded value, which is not an array and so ends as
  // Unavailable.
  const auto rows = nlohmann::json::parse(body, nullptr, false);
  if (!rows.is_array()) return CreationVerdict::Unavailable;
  for (const auto& row : rows) {
    if (!row.is_object()) continue;
    const auto id = row.find("organisation_id");
    const auto role = row.find("role");
    // A malformed row is skipped, so it neither grants anything nor spoils the rows after it.
    if (id == row.end() || role == row.end() || !id->is_string() || !role->is_string()) continue;
    // An empty organisation matches every row. With viewer in A and admin in B, an empty name
    // gives Allowed, while "A" gives RoleRefused.
    if (!organisation.empty() && id->get_ref<const std::string&>() != organisation) continue;
    if (role_may_create_rooms(role->get_ref<const std::string&>())) return CreationVerdict::Allowed;
  }
  return CreationVerdict::RoleRefused;
}

AccountReply call_account_service(const AccountServiceSettings& settings, const std::string& bearer,
                                  const std::string& path, const std::string* body) {
  AccountReply reply;
  // The token goes on a header line of its own.
  if (!is_header_safe_token(bearer)) return reply;
  net::initialiseCurlOnce();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return reply;
  curl_slist* headers = nullptr;
  // Stays empty while the list grows, since the head is known only after the first append. It then
  // keeps the list alive until the transfer is over, as libcurl does not copy it.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_guard(nullptr, &curl_slist_free_all);
  // "Expect:" without a value stops libcurl from adding that header itself and waiting for a
  // go-ahead before a larger body.
  for (const std::string& line : {"apikey: " + settings.public_key, "Authorization: Bearer " + bearer,
                                  std::string("Content-Type: application/json"), std::string("Expect:")}) {
    curl_slist* grown = curl_slist_append(headers, line.c_str());
    // A failed append leaves the old list untouched, so it must be freed here.
    if (!grown) {
      curl_slist_free_all(headers);
      return reply;
    }
    headers = grown;
  }
  header_guard.reset(headers);

  const std::string url = settings.url + path;
  net::BodySink sink(kMaxBodyBytes);
  CURL* handle = curl.get();
  bool prepared = curl_easy_setopt(handle, CURLOPT_URL, url.c_str()) == CURLE_OK;
  // Setting the fields also makes the request a POST. libcurl keeps the pointer, so the body must
  // outlive the transfer.
  if (body) prepared = prepared && curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body->c_str()) == CURLE_OK;
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers) == CURLE_OK;
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, settings.timeout_ms) == CURLE_OK;
  // Keeps libcurl's timeouts from using signals, which do not suit a program with several threads.
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  // A redirect comes back as its 3xx status, which verdict_for counts as Unavailable; the token is
  // not sent on to another address.
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
#if LIBCURL_VERSION_NUM >= 0x075500
  // The string form exists from libcurl 7.85.0 (0x075500); older ones take the bit mask below.
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
#else
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS)) == CURLE_OK;
#endif
  if (!settings.ca_file.empty())
    prepared = prepared && curl_easy_setopt(handle, CURLOPT_CAINFO, settings.ca_file.c_str()) == CURLE_OK;
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &net::collectBody) == CURLE_OK;
  prepared = prepared && curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
  if (!prepared) return reply;
  if (curl_easy_perform(handle) != CURLE_OK || sink.tooLarge) return reply;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
  reply.reached = true;
  reply.body = std::move(sink.bytes);
  return reply;
}

CreationVerdict check_with_account_service(const AccountServiceSettings& settings, const std::string& bearer,
                                           const std::string& organisation) {
  // Checked here as well, because call_account_service would report a bad token as unreached and
  // the caller would see Unavailable instead of a request to sign in.
  if (!is_header_safe_token(bearer)) return CreationVerdict::SessionExpired;
  const std::string empty_object = "{}";
  const AccountReply reply = call_account_service(settings, bearer, "/rest/v1/rpc/list_my_organisations", &empty_object);
  if (!reply.reached) return CreationVerdict::Unavailable;
  return verdict_for(reply.status, reply.body, organisation);
}

}  // namespace tavrelin::relay
