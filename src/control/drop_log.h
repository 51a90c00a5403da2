#pragma once
// Reports what the listener threw away without flooding the log: the first
// line goes out at once, later ones at most one every few seconds, with the
// count of those held back in between. Used on the listener's thread only.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace tavrelin::control {

class DropLog {
 public:
  using Sink = std::function<void(const std::string&)>;
  explicit DropLog(Sink sink, std::chrono::milliseconds quiet = std::chrono::seconds(5))
      : sink_(std::move(sink)), quiet_(quiet) {}

  void note(const std::string& line, std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now()) {
    if (!sink_) return;
    if (said_anything_ && now - last_ < quiet_) {
      ++held_back_;
      return;
    }
    std::string text = "Remote control: " + line;
    if (held_back_ > 0) text += " (" + std::to_string(held_back_) + " more since the last report)";
    held_back_ = 0;
    said_anything_ = true;
    last_ = now;
    sink_(text);
  }

 private:
  Sink sink_;
  std::chrono::milliseconds quiet_;
  std::chrono::steady_clock::time_point last_{};
  std::size_t held_back_ = 0;
  bool said_anything_ = false;
};

}  // namespace tavrelin::control
