#!/usr/bin/env bash
# Builds glem2 and runs every test: the plain build, then the same tests
# against a build with AddressSanitizer and UndefinedBehaviorSanitizer and
# one with ThreadSanitizer, the unit tests with the byte scans' vector paths
# compiled out, then each fuzz target for 20 seconds (clang and libFuzzer).
# Installs with apt-get whatever of the toolchain is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make libgtest-dev libgmock-dev tmux clang libclang-rt-14-dev valgrind)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
for preset in default sanitize tsan scalar fuzz; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
