#pragma once
// The wire bytes of the texts an I/O thread is passing on, encoded once and
// written to every peer of that thread. Keyed by the shared text itself, so
// a text is encoded once however many peers receive it. Used only from its
// own I/O thread.

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "broadcast.h"
#include "websocket_frames.h"

namespace tavrelin::collaboration {

class EncodedFrames {
 public:
  const SharedText& frame_for(const SharedText& text) {
    for (const Entry& entry : entries_)
      if (entry.text == text) return entry.frame;
    Entry& slot = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    slot.text = text;
    slot.frame = std::make_shared<const std::string>(server_text_frames(*text));
    return slot.frame;
  }

 private:
  struct Entry {
    SharedText text;
    SharedText frame;
  };
  // A few recent texts: a publish and the notices around it.
  std::array<Entry, 8> entries_{};
  std::size_t next_ = 0;
};

}  // namespace tavrelin::collaboration
