#pragma once
// Memory for the asynchronous operations of one connection's writes, kept
// with the connection and used again for every write. A room that sends the
// same text to a thousand peers would otherwise allocate and free a thousand
// sets of operation states per text, and the allocator grows and trims its
// heap on every burst.

#include <array>
#include <cstddef>
#include <new>
#include <utility>

namespace tavrelin::collaboration {

// One fixed block (one write needs one, about 1.1 KB on x86-64); a request
// that fits no free block falls back to the ordinary allocator. Most texts
// now leave without an asynchronous write at all (the encoded frame is sent
// at once), so a second block would mostly sit idle in every session. Used
// only from its connection's I/O thread.
class HandlerMemory {
 public:
  static constexpr std::size_t kBlockBytes = 1536;
  static constexpr std::size_t kBlocks = 1;

  HandlerMemory() = default;
  HandlerMemory(const HandlerMemory&) = delete;
  HandlerMemory& operator=(const HandlerMemory&) = delete;

  void* allocate(std::size_t bytes) {
    if (bytes <= kBlockBytes)
      for (std::size_t i = 0; i < kBlocks; ++i)
        if (!in_use_[i]) {
          in_use_[i] = true;
          return blocks_[i].bytes;
        }
    return ::operator new(bytes);
  }

  void deallocate(void* pointer) {
    for (std::size_t i = 0; i < kBlocks; ++i)
      if (pointer == blocks_[i].bytes) {
        in_use_[i] = false;
        return;
      }
    ::operator delete(pointer);
  }

 private:
  struct Block {
    alignas(std::max_align_t) unsigned char bytes[kBlockBytes];
  };
  std::array<Block, kBlocks> blocks_{};
  std::array<bool, kBlocks> in_use_{};
};

template <typename T>
class HandlerAllocator {
 public:
  using value_type = T;

  explicit HandlerAllocator(HandlerMemory& memory) noexcept : memory_(&memory) {}
  template <typename U>
  HandlerAllocator(const HandlerAllocator<U>& other) noexcept : memory_(other.memory_) {}

  T* allocate(std::size_t count) { return static_cast<T*>(memory_->allocate(sizeof(T) * count)); }
  void deallocate(T* pointer, std::size_t) { memory_->deallocate(pointer); }

  template <typename U>
  bool operator==(const HandlerAllocator<U>& other) const noexcept {
    return memory_ == other.memory_;
  }
  template <typename U>
  bool operator!=(const HandlerAllocator<U>& other) const noexcept {
    return memory_ != other.memory_;
  }

 private:
  template <typename>
  friend class HandlerAllocator;
  HandlerMemory* memory_;
};

// A completion handler whose operation states live in `memory`, which must
// outlive the operation (the handler usually owns what holds it).
template <typename Handler>
class WithHandlerMemory {
 public:
  using allocator_type = HandlerAllocator<void>;

  WithHandlerMemory(HandlerMemory& memory, Handler handler) : memory_(&memory), handler_(std::move(handler)) {}

  allocator_type get_allocator() const noexcept { return allocator_type(*memory_); }

  template <typename... Args>
  void operator()(Args&&... args) {
    handler_(std::forward<Args>(args)...);
  }

 private:
  HandlerMemory* memory_;
  Handler handler_;
};

template <typename Handler>
WithHandlerMemory<Handler> with_handler_memory(HandlerMemory& memory, Handler handler) {
  return WithHandlerMemory<Handler>(memory, std::move(handler));
}

}  // namespace tavrelin::collaboration
