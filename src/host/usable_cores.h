#pragma once

namespace glem2::host {

// How many cores the process may run on; 0 where that cannot be learnt.
int usable_cores();

}  // namespace glem2::host
