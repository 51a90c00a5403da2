/*
 * Looks a path up in the embedded table; the root gets the entry page directly, unknown paths as a
 * fallback.
 */
#include "serving/ui_routes.h"

namespace tavrelin::serving {

ResolvedFile resolve(embedded::FileTable table, std::string_view path) noexcept {
  if (path.empty() || path == "/") return {embedded::find(table, kEntryPage), false};
  if (const auto* file = embedded::find(table, path)) return {file, false};
  return {embedded::find(table, kEntryPage), true};
}

}  // namespace tavrelin::serving
