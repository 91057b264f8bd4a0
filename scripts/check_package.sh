#!/usr/bin/env bash
# Builds the Debian package of the build and holds it to lintian: no error
# and no warning. Skipped where lintian is missing, but not under CI.
set -euo pipefail
build=${1:?usage: check_package.sh BUILD_DIR}
if ! command -v lintian >/dev/null || ! command -v cpack >/dev/null; then
  if [ "${CI:-}" = true ]; then
    echo "lintian and cpack are needed to check the package" >&2
    exit 1
  fi
  echo "skipped: no lintian here" >&2
  exit 0
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/glem2-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >/dev/null
package=$(ls "$work"/*.deb)
# lintian says so when it runs as root; that is no finding of the package.
# lintian leaves files of its own in the temporary directory: it gets the
# work directory as its own, which goes at the end.
TMPDIR="$work" lintian --fail-on error,warning "$package" \
  2> >(grep -v "running with root privileges" >&2)
