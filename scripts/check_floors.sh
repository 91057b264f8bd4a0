#!/usr/bin/env bash
# Every include points down the floors: run over text over screen over host,
# all over base, which includes nothing of the project. The tests beside the
# code may also use the test doubles in tests/support.
set -euo pipefail
cd "$(dirname "$0")/../src"

allowed() {
  case "$1" in
    base) echo "base" ;;
    host) echo "base host" ;;
    screen) echo "base host screen" ;;
    text) echo "base host screen text" ;;
    run) echo "base host screen text run" ;;
  esac
}

status=0
for floor in base host screen text run; do
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -n 's/.*#include "\([a-z]*\)\/.*/\1/p' <<<"$line")
    [ -z "$target" ] && continue
    [[ "$target" == support && "$file" == *_test.cc ]] && continue
    if ! grep -qw "$target" <<<"$(allowed "$floor")"; then
      echo "$file includes $target/, above its floor $floor/" >&2
      status=1
    fi
  done < <(grep -rn '#include "' "$floor" || true)
done
exit $status
