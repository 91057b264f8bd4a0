#pragma once

#include <memory>
#include <new>
#include <system_error>

namespace glem2::host {

// What a thread of its own needs (the thread, its rings), made, or none
// where the host has no thread or no memory to give for it: the work is
// then done without it, as it would be on a small machine.
template <class T, class... Args>
std::unique_ptr<T> made_or_none(Args&&... args) noexcept {
  try {
    return std::make_unique<T>(std::forward<Args>(args)...);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

}  // namespace glem2::host
