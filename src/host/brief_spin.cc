/*
 * Settles once per process whether spinning can help, in a static whose first initialisation is
 * thread-safe.
 */
#include "host/brief_spin.h"

#include "host/usable_cores.h"

namespace glem2::host {

bool BriefSpin::pays() {
  static const bool pays = usable_cores() > 1;
  return pays;
}

}  // namespace glem2::host
