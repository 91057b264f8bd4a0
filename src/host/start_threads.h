#pragma once

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace glem2::host {

// Starts up to count threads that run body: fewer where no more can be
// had, and the work goes on with those.
template <typename Body>
void start_threads(std::vector<std::thread>& threads, std::size_t count, const Body& body) {
  threads.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    try {
      threads.emplace_back(body);
    } catch (const std::system_error&) {
      return;
    }
  }
}

}  // namespace glem2::host
