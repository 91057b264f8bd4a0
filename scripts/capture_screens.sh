#!/usr/bin/env bash
# Prints the work screen and the finish screen of a real run, as an 80x25
# terminal shows them (tmux), for the README: the work screen while the
# first lines of samples/sample.txt are shown, the finish screen once the
# whole sample has gone through.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
glem2=${1:-$root/build/glem2}
work=$(mktemp -d "${TMPDIR:-/tmp}/glem2-screens.XXXXXX")
socket="$work/tmux.sock"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

mkfifo "$work/sample.txt"
head -n 3 "$root/samples/sample.txt" > "$work/first.txt"
tail -n +4 "$root/samples/sample.txt" > "$work/rest.txt"
# The input stays open, after the sample's first lines, until the file go
# appears; then the rest of the sample goes in and the run comes to its end.
feed="exec 3<>sample.txt; (cat first.txt >&3; while [ ! -e go ]; do sleep 0.02; done; cat rest.txt >&3) & exec 3>&-;"
tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "cd '$work' && $feed env LANG=C.UTF-8 LC_ALL=C.UTF-8 '$glem2' sample.txt notes.txt 4; touch ended; sleep 60"
screen() { tmux -S "$socket" capture-pane -p | sed -e 's/[[:space:]]*$//'; }
wait_for() {
  for _ in $(seq 1 500); do
    if eval "$1"; then return 0; fi
    sleep 0.02
  done
  echo "capture_screens.sh: the run did not come to: $1" >&2
  exit 1
}
last=$(tail -n 1 "$work/first.txt" | sed -e 's/^ *//' -e 's/ *$//' -e 's/\r$//')
wait_for 'screen | grep -qF -- "$last"'
echo "The work screen:"
echo
screen
touch "$work/go"
wait_for '[ -e "$work/ended" ]'
echo
echo "The finish screen:"
echo
screen
