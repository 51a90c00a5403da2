#pragma once
// The documentation page the listener serves at "/": every route, message
// and OSC address with examples. It holds no key and no setting.

#include <string_view>

namespace tavrelin::control {

inline constexpr const char* kDocumentationPagePolicy =
    "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

std::string_view documentation_page();

}  // namespace tavrelin::control
