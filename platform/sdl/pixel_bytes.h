// Byte buffers that a resize leaves unfilled, for pixels that are written whole right after.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace sdlp {

// std::allocator, except that an element made without a value is default-initialised (left as it
// is) rather than zeroed: a score counting up makes a new text's mask and pictures every frame, and
// zeroing them before they were written cost about 3 % of such a frame.
template <typename T>
struct UnfilledAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnfilledAllocator<U>;
  };
  UnfilledAllocator() = default;
  template <typename U>
  UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

using PixelBytes = std::vector<std::uint8_t, UnfilledAllocator<std::uint8_t>>;

}  // namespace sdlp
