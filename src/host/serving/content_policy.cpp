/*
 * Builds the policy text and puts it into a page. The directives are fixed except for the app's
 * origin and, when it passes the https check, the account service's origin. The text goes into a
 * quoted HTML attribute without escaping, so a policy must not contain double quotes.
 */
#include "serving/content_policy.h"

#include <algorithm>
#include <cctype>

namespace tavrelin::serving {

std::string httpsOrigin(std::string_view address) {
  constexpr std::string_view scheme = "https://";
  if (address.substr(0, scheme.size()) != scheme) return {};
  const std::string_view rest = address.substr(scheme.size());
  // Cuts off the path: "host:8443/v1" gives "host:8443". Without a slash find returns npos and the
  // whole rest is the host.
  const std::string_view host = rest.substr(0, rest.find('/'));
  if (host.empty()) return {};
  // Only host-name characters: nothing that could end or add a directive.
  for (const char c : host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']') return {};
  }
  return std::string(scheme) + std::string(host);
}

std::string contentSecurityPolicy(std::string_view origin, std::string_view accountService) {
  const std::string self(origin);
  const std::string account = httpsOrigin(accountService);
  return "default-src 'self'; "
         "connect-src 'self' " + self + (account.empty() ? "" : " " + account) + " https: ws: wss:; "
         "font-src 'self'; "
         "img-src 'self' " + self + " data: blob:; "
         // Background videos are stored as data: URLs and played from blob: URLs.
         "media-src 'self' data: blob:; "
         "style-src 'self' 'unsafe-inline'; "
         "script-src 'self'; "
         "object-src 'none'; "
         "base-uri 'none'; "
         "form-action 'none'; "
         "frame-ancestors 'self'";
}

std::string withContentSecurityPolicy(std::string_view html, std::string_view policy) {
  const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + std::string(policy) + "\">";
  // Searching a lower-cased copy of the first 4096 bytes makes the tag match ignore case.
  // Lower-casing keeps the length, so an offset found here also fits the original html.
  std::string lower(html.substr(0, std::min<std::size_t>(html.size(), 4096)));
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::size_t at = lower.find("<head");
  if (at != std::string::npos) {
    // Skips the tag's attributes. For "<head><title>" the bracket is at 5, so the element goes in
    // at 6.
    const auto close = lower.find('>', at);
    at = close == std::string::npos ? std::string::npos : close + 1;
  }
  std::string page(html);
  if (at == std::string::npos) return meta + page;
  page.insert(at, meta);
  return page;
}

}  // namespace tavrelin::serving
