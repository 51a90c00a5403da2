/*
 * Cuts a text into WebSocket fragments and writes a header before each, producing one string ready
 * to send. The first fragment carries the text opcode, later ones the continuation opcode, and the
 * last one the final bit.
 */
#include "websocket_frames.h"

#include <algorithm>
#include <cstdint>

namespace tavrelin::collaboration {

namespace {

constexpr unsigned char kFin = 0x80;
constexpr unsigned char kText = 0x1;
constexpr unsigned char kContinuation = 0x0;

// Lengths above 125 follow a marker byte, high byte first: 300 is written as 126, 1, 44.
void append_header(std::string& out, bool fin, unsigned char opcode, std::uint64_t length) {
  out.push_back(static_cast<char>((fin ? kFin : 0) | opcode));
  if (length <= 125) {
    out.push_back(static_cast<char>(length));
  } else if (length <= 0xffff) {
    out.push_back(static_cast<char>(126));
    out.push_back(static_cast<char>((length >> 8) & 0xff));
    out.push_back(static_cast<char>(length & 0xff));
  } else {
    out.push_back(static_cast<char>(127));
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((length >> shift) & 0xff));
  }
}

}  // namespace

std::string server_text_frames(std::string_view text, std::size_t fragment_bytes) {
  // A piece of 0 would divide by zero below and never advance the loop.
  const std::size_t piece = std::max<std::size_t>(fragment_bytes, 1);
  std::string out;
  out.reserve(text.size() + 10 * (text.size() / piece + 1));
  std::size_t offset = 0;
  unsigned char opcode = kText;
  // The body runs at least once, so an empty text still gives one final frame. With pieces of
  // 4096, 10000 bytes become 4096, 4096 and 1808.
  do {
    const std::size_t length = std::min(piece, text.size() - offset);
    const bool fin = offset + length == text.size();
    append_header(out, fin, opcode, length);
    out.append(text.substr(offset, length));
    offset += length;
    opcode = kContinuation;
  } while (offset < text.size());
  return out;
}

}  // namespace tavrelin::collaboration
