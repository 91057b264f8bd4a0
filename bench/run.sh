#!/usr/bin/env bash
# Times glem2 against its peers on inputs this script makes itself, side by
# side and alternating, and checks the targets:
#   - stream mode at most 1.5 times as long as dd bs=512 (150 MB);
#   - console mode (in an 80x25 tmux pane) at most 1.25 times stream mode;
#   - peak memory flat (1 MB against 150 MB within 10 %) and below 8 MiB;
#   - time per MB at 1, 20 and 150 MB within 25 % of each other.
# Every command's output is checked against the script's own reference.
#
#   bench/run.sh            the whole run; writes bench/results.md and
#                           bench/throughput.png
#   bench/run.sh --check    only the byte-identity check on the 1 MB input
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
check_only=false
[ "${1:-}" = "--check" ] && check_only=true
rounds=${ROUNDS:-5}
sizes=${SIZES:-"1 20 150"}
margin=3
build=${BUILD_DIR:-$root/build}

need=()
command -v tmux >/dev/null || need+=(tmux)
$check_only || command -v gnuplot >/dev/null || need+=(gnuplot-nox)
if ((${#need[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update >/dev/null
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi

if [ ! -x "$build/glem2" ] || [ ! -x "$build/bench/make_input" ] || [ ! -x "$build/bench/run_timed" ]; then
  cmake -S "$root" -B "$build" >/dev/null
fi
cmake --build "$build" --target glem2 make_input run_timed -j "$(nproc)" >/dev/null
glem2="$build/glem2"
run_timed="$build/bench/run_timed"

work=$(mktemp -d "${TMPDIR:-/tmp}/g2bench.XXXXXX")
socket="g2bench$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

make_input() {  # size in MB
  "$build/bench/make_input" $(($1 * 1000000)) "$margin" "in$1.txt" "ref$1.txt"
}

if $check_only; then
  make_input 1
  "$glem2" in1.txt out.txt "$margin" >/dev/null
  if cmp -s out.txt ref1.txt; then
    echo "bench check: glem2's output of the 1 MB input is byte-identical to the reference"
    exit 0
  fi
  echo "bench check: glem2's output differs from the reference" >&2
  exit 1
fi

# One timed run: prints "seconds peak-KiB". Every tool writes a fresh
# output file, and the dirty pages of the run before are on disk first, so
# that no run pays for another's write-back.
timed() {  # output-file stdout-file command...
  rm -f "$1"
  sync
  shift
  "$run_timed" "$@"
}

# glem2 in console mode: in an 80x25 tmux pane, timed inside the pane.
console_run() {  # size
  rm -f pane.txt console.out
  sync
  tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
    "env LANG=C.UTF-8 bash -c '$run_timed /dev/tty $glem2 in$1.txt console.out $margin > pane.txt; tmux -L $socket wait-for -S ran'"
  tmux -L "$socket" wait-for ran
  tmux -L "$socket" kill-server 2>/dev/null || true
  cat pane.txt
}

run_tool() {  # tool size
  local in="in$2.txt"
  case "$1" in
    glem2) timed glem2.out /dev/null "$glem2" "$in" glem2.out "$margin" ;;
    glem2-console) console_run "$2" ;;
    dd) timed dd.out /dev/null dd if="$in" of=dd.out bs=512 status=none ;;
    cat) timed cat.out cat.out cat "$in" ;;
    sed) LC_ALL=C timed sed.out sed.out sed -e 's/^ *//' -e 's/ *\r$/\r/' -e 's/^/   /' "$in" ;;
    awk) LC_ALL=C timed awk.out awk.out awk '{ sub(/\r$/, ""); sub(/^ +/, ""); sub(/ +$/, ""); printf "   %s\r\n", $0 }' "$in" ;;
  esac
}

tools="glem2 glem2-console dd cat sed awk"
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >results.txt
for size in $sizes; do
  make_input "$size"
  for round in $(seq "$rounds"); do
    for tool in $tools; do
      echo "$size $tool $(run_tool "$tool" "$size")" >>results.txt
    done
  done
  for out in glem2.out console.out sed.out awk.out; do
    cmp -s "$out" "ref$size.txt" || { echo "FAIL: $out differs from the reference at $size MB" >&2; exit 1; }
  done
  cmp -s dd.out "in$size.txt" && cmp -s cat.out "in$size.txt"
  rm -f "in$size.txt" "ref$size.txt" ./*.out
done

seconds() { awk -v s="$1" -v t="$2" '$1 == s && $2 == t { print $3 }' results.txt | median; }
memory() { awk -v s="$1" -v t="$2" '$1 == s && $2 == t { print $4 }' results.txt | sort -n | tail -n 1; }

machine="$(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(df -T "$work" | awk 'NR == 2 { print $2 }') file system"
{
  echo "Machine: $machine; $rounds rounds, medians."
  echo
  echo "| input | tool | median s | MB/s | peak memory KiB |"
  echo "|---|---|---|---|---|"
  for size in $sizes; do
    for tool in $tools; do
      s=$(seconds "$size" "$tool")
      echo "| $size MB | $tool | $s | $(awk -v s="$s" -v m="$size" 'BEGIN { printf "%.0f", m / s }') | $(memory "$size" "$tool") |"
    done
  done
} >table.md

big=$(echo "$sizes" | awk '{ print $NF }')
small=$(echo "$sizes" | awk '{ print $1 }')
stream=$(seconds "$big" glem2)
console=$(seconds "$big" glem2-console)
dd_time=$(seconds "$big" dd)
verdict() { awk -v v="$1" -v l="$2" 'BEGIN { print (v <= l) ? "met" : "MISSED" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
per_mb=$(for size in $sizes; do awk -v s="$(seconds "$size" glem2)" -v m="$size" 'BEGIN { print s / m }'; done)
spread=$(echo "$per_mb" | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f", hi / lo }')
mem_small=$(memory "$small" glem2)
mem_big=$(memory "$big" glem2)
mem_ratio=$(ratio "$mem_big" "$mem_small")
{
  echo
  echo "| target ($big MB unless said) | figure | limit | verdict |"
  echo "|---|---|---|---|"
  echo "| stream mode / dd bs=512 | $(ratio "$stream" "$dd_time") | 1.50 | $(verdict "$(ratio "$stream" "$dd_time")" 1.5) |"
  echo "| console mode / stream mode | $(ratio "$console" "$stream") | 1.25 | $(verdict "$(ratio "$console" "$stream")" 1.25) |"
  echo "| sed / stream mode | $(ratio "$(seconds "$big" sed)" "$stream") | at least 5 | $(awk -v r="$(ratio "$(seconds "$big" sed)" "$stream")" 'BEGIN { print (r >= 5) ? "met" : "MISSED" }') |"
  echo "| awk / stream mode | $(ratio "$(seconds "$big" awk)" "$stream") | at least 5 | $(awk -v r="$(ratio "$(seconds "$big" awk)" "$stream")" 'BEGIN { print (r >= 5) ? "met" : "MISSED" }') |"
  echo "| peak memory $big MB / $small MB | $mem_ratio | 1.10 | $(verdict "$mem_ratio" 1.10) |"
  echo "| peak memory KiB | $mem_big | 8192 | $(verdict "$mem_big" 8192) |"
  echo "| slowest / fastest time per MB ($sizes MB) | $spread | 1.25 | $(verdict "$spread" 1.25) |"
} >>table.md
cat table.md
cp table.md "$root/bench/results.md"

# Throughput against input size, one line per tool.
for tool in $tools; do
  for size in $sizes; do echo "$size $(awk -v s="$(seconds "$size" "$tool")" -v m="$size" 'BEGIN { print m / s }')"; done >"plot-$tool.dat"
  echo >>"plot-$tool.dat"
done
plots=""
for tool in $tools; do plots="$plots${plots:+, }'plot-$tool.dat' using 1:2 with linespoints title '$tool'"; done
gnuplot <<PLOT
set terminal pngcairo size 800,500
set output '$root/bench/throughput.png'
set title 'Throughput against input size (median of $rounds rounds)'
set xlabel 'input size (MB)'
set ylabel 'MB/s'
set logscale x
set key outside right
set grid
plot $plots
PLOT
grep -q MISSED table.md && exit 1 || exit 0
