#pragma once
// The bytes of a text message as the room's WebSocket layer puts it on the
// wire: server frames are never masked, so one encoding serves every peer.
// Long messages are cut into fragments of `fragment_bytes`, as the socket
// layer does by default, so a frame written as it is looks exactly like one
// the layer wrote itself.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrelin::collaboration {

inline constexpr std::size_t kFragmentBytes = 4096;

std::string server_text_frames(std::string_view text, std::size_t fragment_bytes = kFragmentBytes);

}  // namespace tavrelin::collaboration
