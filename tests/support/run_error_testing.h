#pragma once

#include "base/run_error.h"

namespace glem2 {

// For tests: the error number that a call raises, or 0.
template <typename Call>
int error_of(Call call) {
  try {
    call();
  } catch (const RunError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace glem2
