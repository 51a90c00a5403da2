#pragma once
#include <string>
#include <string_view>

namespace tavrelin::serving {

// The Content-Type for a URL path, from its extension; text types carry
// "charset=utf-8". Unknown extensions are "application/octet-stream".
std::string contentTypeFor(std::string_view path);

}  // namespace tavrelin::serving
