#pragma once
// The participant's join page: one self-contained HTML text carried in the
// executable (built from join_page.html), with the room's values written in
// per request.

#include <string>
#include <string_view>

namespace tavrelin::collaboration {

// The page template as carried in the executable.
std::string_view join_page_template();

// The template with every "__ROOM_ID__" replaced by the session id, then
// every "__TOKEN__" by the token, then every "__ROLE__" by the role.
std::string render_join_page(const std::string& session_id, const std::string& token, const std::string& role);

// How the page reaches its room: the path its socket URL starts with (the
// token follows), and whether the room asks for its six-digit code.
struct JoinPageRoute {
  std::string socket_path = "/ws/";
  bool needs_room_code = true;
};
std::string render_join_page(const std::string& session_id, const std::string& token, const std::string& role,
                             const JoinPageRoute& route);

// Replaces every occurrence of `from` in `text` by `to`.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

}  // namespace tavrelin::collaboration
