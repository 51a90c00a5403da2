#pragma once
// Which embedded file answers a request path. Client-side routes such as
// "/display" are not files: they get the entry page, so the front end starts
// and routes itself.

#include <string_view>

#include "embed/embedded_files.h"

namespace tavrelin::serving {

inline constexpr std::string_view kEntryPage = "/index.html";

struct ResolvedFile {
  const embedded::EmbeddedFile* file = nullptr;  // null only when even the entry page is missing
  bool fallback = false;                         // the path named no file: the entry page stands in
};

ResolvedFile resolve(embedded::FileTable table, std::string_view path) noexcept;

}  // namespace tavrelin::serving
