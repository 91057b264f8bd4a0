#!/usr/bin/env bash
# The screens in the README are those of a real run: each fenced block after
# a "screens:" marker must be what scripts/capture_screens.sh shows now.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
glem2=${1:-$root/build/glem2}
if ! command -v tmux >/dev/null; then
  [ "${CI:-}" = true ] && { echo "tmux is needed in CI" >&2; exit 1; }
  echo "skipped: no tmux here" >&2
  exit 0
fi
block() {
  awk -v marker="<!-- screens: $1 -->" '
    $0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$root/README.md"
}
captured=$("$root/scripts/capture_screens.sh" "$glem2")
work=$(sed -n '/^The work screen:$/,/^The finish screen:$/p' <<<"$captured" | sed '1,2d;$d' |
  sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')
finish=$(sed -n '/^The finish screen:$/,$p' <<<"$captured" | sed '1,2d')
status=0
for name in work finish; do
  want=${!name}
  if [ "$(block "$name")" != "$want" ]; then
    echo "README's $name screen differs from a run now; regenerate it with scripts/capture_screens.sh:" >&2
    diff <(block "$name") <(echo "$want") >&2 || true
    status=1
  fi
done
exit $status
