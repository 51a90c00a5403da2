/*
 * Copies the embedded template and fills its placeholders one after another, each pass running
 * over the whole page left by the pass before.
 */
#include "join_page.h"

#include "join_page_template.h"

namespace tavrelin::collaboration {

std::string_view join_page_template() {
  // The length comes from sizeof, so kJoinPageTemplate must stay an array; a pointer would give
  // the wrong size.
  return std::string_view(reinterpret_cast<const char*>(kJoinPageTemplate), sizeof kJoinPageTemplate);
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // An empty `from` would match at every position and the loop would never end.
  if (from.empty()) return text;
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Continuing behind the inserted text keeps a `to` that contains `from` from being replaced
    // again without end.
    at += to.size();
  }
  return text;
}

std::string render_join_page(const std::string& session_id, const std::string& token, const std::string& role) {
  return render_join_page(session_id, token, role, JoinPageRoute{});
}

std::string render_join_page(const std::string& session_id, const std::string& token, const std::string& role,
                             const JoinPageRoute& route) {
  std::string page(join_page_template());
  page = replace_all(std::move(page), "__SOCKET_PATH__", route.socket_path);
  page = replace_all(std::move(page), "__ROOM_CODE__", route.needs_room_code ? "required" : "none");
  page = replace_all(std::move(page), "__ROOM_ID__", session_id);
  page = replace_all(std::move(page), "__TOKEN__", token);
  return replace_all(std::move(page), "__ROLE__", role);
}

}  // namespace tavrelin::collaboration
