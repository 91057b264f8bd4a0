/*
 * Changes terminal modes through termios, each time by reading the current ones, altering some
 * bits and setting them at once. set_raw saves the modes it found under the handle, and put_back
 * applies and forgets them, so it has to run while the handle is still open. A handle without
 * termios modes counts as success and is left alone.
 */
#include "host/device_modes.h"

namespace glem2::host {
namespace {

speed_t speed_constant(int speed) {
  switch (speed) {
    case 75:
      return B75;
    case 110:
      return B110;
    case 150:
      return B150;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 1800:
      return B1800;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      // B0 marks a speed not listed; configure_serial then returns kOther before it has changed
      // anything.
      return B0;
  }
}

}  // namespace

Cause DeviceModes::set_raw(int handle) {
  termios modes;
  if (::tcgetattr(handle, &modes) != 0) {
    // Not a terminal (whatever the query says: ENOTTY, or EINVAL from a
    // device such as /dev/urandom): its bytes already pass untranslated.
    return Cause::kNone;
  }
  // emplace keeps an entry already there, so a second set_raw on the same handle does not replace
  // the original modes with raw ones.
  saved_.emplace(handle, modes);
  // ISIG is not cleared, so the interrupt key still raises its signal.
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // A read waits for at least one byte, with no time limit.
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return ::tcsetattr(handle, TCSANOW, &modes) == 0 ? Cause::kNone : Cause::kMediumError;
}

Cause DeviceModes::configure_serial(int handle, const SerialSettings& settings) {
  termios modes;
  if (::tcgetattr(handle, &modes) != 0) return Cause::kNone;  // a plain file stands in
  speed_t speed = speed_constant(settings.speed);
  if (speed == B0) return Cause::kOther;
  ::cfsetispeed(&modes, speed);
  ::cfsetospeed(&modes, speed);
  // Cleared first, since the new bits are only ORed in: 7 data bits, parity E and 1 stop bit add
  // just CS7 and PARENB.
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
  modes.c_cflag |= settings.data_bits == 5   ? CS5
                   : settings.data_bits == 6 ? CS6
                   : settings.data_bits == 7 ? CS7
                                             : CS8;
  if (settings.parity == 'E' || settings.parity == 'O') modes.c_cflag |= PARENB;
  if (settings.parity == 'O') modes.c_cflag |= PARODD;
  if (settings.stop_bits == 2) modes.c_cflag |= CSTOPB;
  return ::tcsetattr(handle, TCSANOW, &modes) == 0 ? Cause::kNone : Cause::kDeviceFault;
}

void DeviceModes::put_back(int handle) {
  auto saved = saved_.find(handle);
  if (saved == saved_.end()) return;
  ::tcsetattr(handle, TCSANOW, &saved->second);
  // Handle numbers are reused; a stale entry would give a later device these modes.
  saved_.erase(saved);
}

}  // namespace glem2::host
