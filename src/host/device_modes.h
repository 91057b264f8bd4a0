#pragma once

#include <termios.h>

#include <map>

#include "host/file_system.h"

namespace glem2::host {

// The modes of the character devices that are terminals or serial ports:
// switched to raw transfer or set up for a port, and put back as they were
// when the handle goes. A device that is not a terminal has no modes, and a
// plain file that stands in for a port none either.
class DeviceModes {
 public:
  Cause set_raw(int handle);
  Cause configure_serial(int handle, const SerialSettings& settings);
  void put_back(int handle);

 private:
  std::map<int, termios> saved_;
};

}  // namespace glem2::host
