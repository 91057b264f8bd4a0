/*
 * Counts the cores in the calling thread's affinity mask.
 */
#include "host/usable_cores.h"

#include <sched.h>

namespace glem2::host {

int usable_cores() {
  cpu_set_t cores;
  // Fails where the kernel's mask outgrows cpu_set_t.
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 0;
  return CPU_COUNT(&cores);
}

}  // namespace glem2::host
