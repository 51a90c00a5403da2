#pragma once
// The content security policy of every page the app serves, and how it is
// put into an HTML page. The web engine of this shell cannot attach response
// headers to pages from a custom scheme, so the policy travels as the first
// element of <head>, before any script.

#include <string>
#include <string_view>

namespace tavrelin::serving {

// `origin` is the app's own scheme origin, "tavrelin://localhost".
// `accountService` is the configured account service address (a build
// setting); its origin is named in connect-src when it is an https address.
std::string contentSecurityPolicy(std::string_view origin, std::string_view accountService = {});

// "https://host[:port]" of an https address; empty for anything else.
std::string httpsOrigin(std::string_view address);

// The page with a <meta http-equiv="Content-Security-Policy"> element right
// after the opening <head> tag (or at the very start when there is none).
std::string withContentSecurityPolicy(std::string_view html, std::string_view policy);

}  // namespace tavrelin::serving
