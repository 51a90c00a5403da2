#pragma once
// A value set at most once per process and read-only afterwards. Readers on
// any thread see either no value or the final one.

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace tavrelin::runtime {

template <typename T>
class SetOnce {
 public:
  // Sets the value unless it is already set; answers the value in force.
  template <typename Make>
  const T& getOrSet(Make&& make) {
    std::call_once(once_, [&] {
      value_.emplace(std::forward<Make>(make)());
      ready_.store(true, std::memory_order_release);
    });
    return *value_;
  }

  void set(T value) {
    getOrSet([&] { return std::move(value); });
  }

  std::optional<T> get() const {
    if (!ready_.load(std::memory_order_acquire)) return std::nullopt;
    return value_;
  }

 private:
  std::once_flag once_;
  std::atomic<bool> ready_{false};
  std::optional<T> value_;
};

}  // namespace tavrelin::runtime
