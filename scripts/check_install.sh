#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a user gets: the
# binary, which answers --version, and the man page, compressed, which
# renders without a warning from groff and passes mandoc's lint.
set -euo pipefail
build=${1:?usage: check_install.sh BUILD_DIR}
prefix=$(mktemp -d "${TMPDIR:-/tmp}/glem2-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
"$prefix/bin/glem2" --version | grep -qx 'glem2 [0-9]*\.[0-9]*\.[0-9]*'
page="$prefix/share/man/man1/glem2.1.gz"
test -f "$page"
test -f "$prefix/share/doc/glem2/copyright"
missing=()
for tool in groff man mandoc; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
  if [ "${CI:-}" = true ]; then
    echo "${missing[*]} needed to check the man page" >&2
    exit 1
  fi
  echo "skipped the man page: no ${missing[*]} here" >&2
  exit 0
fi
# mandoc takes the section from the file's name.
source_page="$prefix/glem2.1"
gzip -dc "$page" > "$source_page"
warnings=$(groff -ww -z -man "$source_page" 2>&1)
[ -z "$warnings" ] || { echo "groff: $warnings" >&2; exit 1; }
lint=$(mandoc -T lint "$source_page" 2>&1) || { echo "mandoc: $lint" >&2; exit 1; }
rendered=$(MANWIDTH=80 man -l "$page" 2>&1)
grep -q "EXIT STATUS" <<<"$rendered"
