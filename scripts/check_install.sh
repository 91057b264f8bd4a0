#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a user gets: the
# binary, which answers --version, and the man page, which renders without
# a warning.
set -euo pipefail
build=${1:?usage: check_install.sh BUILD_DIR}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/glem2-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
"$prefix/bin/glem2" --version | grep -qx 'glem2 [0-9]*\.[0-9]*\.[0-9]*'
page="$prefix/share/man/man1/glem2.1"
test -f "$page"
if ! command -v groff >/dev/null || ! command -v man >/dev/null; then
  if [ "${CI:-}" = true ]; then
    echo "man and groff are needed to check the man page" >&2
    exit 1
  fi
  echo "skipped the man page: no man or groff here" >&2
  exit 0
fi
warnings=$(groff -ww -z -man "$page" 2>&1)
[ -z "$warnings" ] || { echo "$warnings" >&2; exit 1; }
rendered=$(MANWIDTH=80 man -l "$page" 2>&1)
grep -q "EXIT STATUS" <<<"$rendered"
