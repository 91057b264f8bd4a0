#include "host/brief_spin.h"

#include <sched.h>

namespace glem2::host {

bool BriefSpin::pays() {
  static const bool pays = [] {
    cpu_set_t cores;
    return ::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 1;
  }();
  return pays;
}

}  // namespace glem2::host
