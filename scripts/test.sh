#!/usr/bin/env bash
# Builds glem2 and runs every test: the plain build with GCC and with clang,
# then the same tests against a build with AddressSanitizer and
# UndefinedBehaviorSanitizer and one with ThreadSanitizer, the unit tests
# with the byte scans' vector paths compiled out, then each fuzz target for
# 20 seconds (clang and libFuzzer). Under CI=true a warning fails the build.
# Installs with apt-get whatever of the toolchain is missing, after saying
# what; GLEM2_NO_INSTALL=1 installs nothing and fails with the list.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each package with a command that shows it is there by any means.
packages=(cmake:cmake g++:g++ make:make libgtest-dev: libgmock-dev: tmux:tmux clang:clang
          libclang-rt-14-dev: valgrind:valgrind man-db:man groff-base:groff mandoc:mandoc
          lintian:lintian gzip:gzip)
missing=()
for entry in "${packages[@]}"; do
  package=${entry%%:*}
  tool=${entry#*:}
  if command -v dpkg-query >/dev/null; then
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" &&
      continue
  elif [ -n "$tool" ] && command -v "$tool" >/dev/null; then
    continue
  elif [ -z "$tool" ]; then
    continue  # a library: the build says so if it is missing
  fi
  missing+=("$package")
done
if ((${#missing[@]})); then
  if [ "${GLEM2_NO_INSTALL:-}" = 1 ] || ! command -v apt-get >/dev/null; then
    echo "scripts/test.sh: missing: ${missing[*]}" >&2
    echo "install them, or run without GLEM2_NO_INSTALL=1 where apt-get is" >&2
    exit 1
  fi
  echo "scripts/test.sh: installing with apt-get: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The tests leave the machine as they found it: they run with a temporary
# directory of their own, which must be empty at the end, and nothing new
# in the tree. (The folder's name has the 8.3 form that absolute names in
# the tests need.)
temp=$(mktemp -d "${TMPDIR:-/tmp}/gtXXXXXX")
export TMPDIR=$temp
trap 'rm -rf "$temp"' EXIT
tree_before=$(git status --porcelain 2>/dev/null || true)

jobs=$(nproc)
# In CI a warning is an error.
strict=()
[ "${CI:-}" = true ] && strict=(-DGLEM2_WERROR=ON)
for preset in default clang sanitize tsan scalar fuzz; do
  echo "== $preset build"
  cmake --preset "$preset" "${strict[@]}" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

left=$(ls -A "$temp")
if [ -n "$left" ]; then
  echo "the tests left these in their temporary directory:" >&2
  echo "$left" >&2
  exit 1
fi
if [ "$(git status --porcelain 2>/dev/null || true)" != "$tree_before" ]; then
  echo "the tests changed the tree:" >&2
  git status --porcelain >&2
  exit 1
fi
