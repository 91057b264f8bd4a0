#!/usr/bin/env bash
# Times glem2 against the floors of moving its bytes (cat, and passes of
# 512-byte reads or writes alone), and against peer tools, side by side and
# alternating, on inputs this script makes itself, and checks the targets:
#   - stream mode and console mode (in an 80x25 tmux pane) to a file at
#     most 1.5 times cat in.txt > out, on an input of mixed lines and on one
#     of short lines;
#   - output to NUL at most the stream run to a disk file;
#   - peak memory below 8 MiB;
#   - the 1.5 GB run within 1.1 times the time per MB of the 150 MB run;
#   - a 4 KB file at most 1.1 times dd bs=512 on it, and an empty input at
#     most 1.5 times /bin/true, each a loop of 200 runs.
# Beside them, for the record: the 512-byte floor (the slower of the two
# passes), the ring pass (a copy through glem2's own threads and rings and
# nothing else: the floor of its way of working) against cat and glem2
# against it, the stretch pass (the line work done a stretch a core and
# written in order: the floor of a run cut into stretches) against cat,
# SCRN: and CONS: against the console run, and a 1 MB run
# against dd bs=512.
# Each target is the median, over the rounds, of the ratio of two commands'
# times in the same round. Every output is checked against the script's own
# reference.
#
#   bench/run.sh            the whole run; writes bench/results.md and
#                           bench/throughput.png
#   bench/run.sh --check    only the byte-identity check on a 1 MB input
#
# ROUNDS (9), SIZE_MB (150), SCALE_MB (1500; 0 leaves the scaling run out)
# and SCALE_ROUNDS (5) change the run; TMPDIR chooses where the files go.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
check_only=false
[ "${1:-}" = "--check" ] && check_only=true
rounds=${ROUNDS:-9}
scale_rounds=${SCALE_ROUNDS:-5}
size=${SIZE_MB:-150}
scale=${SCALE_MB:-1500}
margin=3
build=${BUILD_DIR:-$root/build}

need=()
$check_only || command -v tmux >/dev/null || need+=(tmux)
$check_only || command -v gnuplot >/dev/null || need+=(gnuplot-nox)
if ((${#need[@]})); then
  echo "bench/run.sh: installing with apt-get: ${need[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update >/dev/null
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi

if [ ! -x "$build/glem2" ] || [ ! -x "$build/bench/make_input" ] || [ ! -x "$build/bench/run_timed" ] ||
  [ ! -x "$build/bench/ring_pass" ] || [ ! -x "$build/bench/stretch_pass" ]; then
  cmake -S "$root" -B "$build" >/dev/null
fi
cmake --build "$build" --target glem2 make_input run_timed ring_pass stretch_pass -j "$(nproc)" >/dev/null
glem2="$build/glem2"
run_timed="$build/bench/run_timed"

work=$(mktemp -d "${TMPDIR:-/tmp}/g2bench.XXXXXX")
socket="$work/tmux.sock"
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

make_input() {  # name megabytes [short]
  "$build/bench/make_input" $(($2 * 1000000)) "$margin" "$1.txt" "$1.ref" ${3:-}
}

if $check_only; then
  make_input small 1
  "$glem2" small.txt out.txt "$margin" >/dev/null
  "$glem2" small.txt NUL "$margin" >/dev/null
  "$build/bench/ring_pass" small.txt ring.out
  if ! cmp -s ring.out small.txt; then
    echo "bench check: the ring pass's copy differs from its input" >&2
    exit 1
  fi
  "$build/bench/stretch_pass" small.txt stretch.out "$margin" >/dev/null
  if ! cmp -s stretch.out small.ref; then
    echo "bench check: the stretch pass's output differs from the reference" >&2
    exit 1
  fi
  if cmp -s out.txt small.ref; then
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
console_run() {  # input [output]
  rm -f pane.txt
  [ -n "${2:-}" ] || rm -f console.out
  sync
  tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 \
    "env LANG=C.UTF-8 bash -c '$run_timed /dev/tty $glem2 $1.txt ${2:-console.out} $margin > pane.txt; tmux -S $socket wait-for -S ran'"
  tmux -S "$socket" wait-for ran
  tmux -S "$socket" kill-server 2>/dev/null || true
  cat pane.txt
}

run_tool() {  # tool input
  local in="$2.txt"
  local blocks=$(( ($(stat -c %s "$2.ref") + 511) / 512 ))
  case "$1" in
    glem2) timed glem2.out /dev/null "$glem2" "$in" glem2.out "$margin" ;;
    glem2-console) console_run "$2" ;;
    glem2-scrn) console_run "$2" SCRN: ;;
    glem2-cons) console_run "$2" CONS: ;;
    glem2-nul) timed nul.out /dev/null "$glem2" "$in" NUL "$margin" ;;
    read-pass) timed none /dev/null dd if="$in" of=/dev/null bs=512 status=none ;;
    ring-pass) timed ring.out /dev/null "$build/bench/ring_pass" "$in" ring.out ;;
    stretch-pass) timed stretch.out /dev/null "$build/bench/stretch_pass" "$in" stretch.out "$margin" ;;
    write-pass) timed write.out /dev/null dd if=/dev/zero of=write.out bs=512 count="$blocks" status=none ;;
    dd) timed dd.out /dev/null dd if="$in" of=dd.out bs=512 status=none ;;
    cat) timed cat.out cat.out cat "$in" ;;
    sed) LC_ALL=C timed sed.out sed.out sed -e 's/^ *//' -e 's/ *\r$/\r/' -e 's/^/   /' "$in" ;;
    awk) LC_ALL=C timed awk.out awk.out awk '{ sub(/\r$/, ""); sub(/^ +/, ""); sub(/ +$/, ""); printf "   %s\r\n", $0 }' "$in" ;;
  esac
}

check_outputs() {  # input
  for out in glem2.out console.out stretch.out sed.out awk.out; do
    cmp -s "$out" "$1.ref" || { echo "FAIL: $out differs from the reference for $1" >&2; exit 1; }
  done
  cmp -s dd.out "$1.txt"
  cmp -s cat.out "$1.txt"
  cmp -s ring.out "$1.txt"
}

# A loop of 200 runs of a command on a small file, in one timed shell, so
# that the fixed cost of a run is what the loops compare.
loop_run() {  # output command...
  local out=$1
  shift
  timed "$out" /dev/null sh -c 'i=0; while [ $i -lt 200 ]; do "$@" >/dev/null; i=$((i + 1)); done' sh "$@"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

tools="glem2 glem2-console glem2-scrn glem2-cons glem2-nul cat ring-pass stretch-pass read-pass write-pass dd sed awk"
: >results.txt
for input in mixed short; do
  make_input "$input" "$size" $([ "$input" = short ] && echo short)
  for round in $(seq "$rounds"); do
    for tool in $tools; do
      echo "$input $tool $round $(run_tool "$tool" "$input")" >>results.txt
    done
  done
  check_outputs "$input"
  rm -f "$input.txt" "$input.ref" ./*.out
done
# The fixed cost of a small file, against dd on the same file.
make_input small 1
for round in $(seq $((rounds * 4))); do
  for tool in glem2 dd; do echo "small $tool $round $(run_tool "$tool" small)" >>results.txt; done
done
cmp -s glem2.out small.ref
rm -f small.* ./*.out
# The fixed cost of a run: a 4 KB file against dd bs=512 on it, an empty
# input against /bin/true, loops of 200 runs side by side.
"$build/bench/make_input" 4096 "$margin" four.txt four.ref
: >empty.txt
for round in $(seq "$rounds"); do
  echo "four glem2-loop $round $(loop_run loop.out "$glem2" four.txt four.out "$margin")" >>results.txt
  echo "four dd-loop $round $(loop_run loop.out dd if=four.txt of=four.dd bs=512 status=none)" >>results.txt
  echo "empty glem2-loop $round $(loop_run loop.out "$glem2" empty.txt empty.out "$margin")" >>results.txt
  echo "empty true-loop $round $(loop_run loop.out /bin/true empty.txt empty.out "$margin")" >>results.txt
done
cmp -s four.out four.ref || { echo "FAIL: the 4 KB output differs" >&2; exit 1; }
rm -f four* empty.* loop.out
if [ "$scale" -gt 0 ]; then
  make_input scaled "$scale"
  make_input base "$size"
  # The run of the smaller input beside it, in the same round, is what its
  # time per MB is held against; cat beside both: how the machine itself
  # takes ten times the bytes.
  for round in $(seq "$scale_rounds"); do
    for input in base scaled; do
      for tool in glem2 cat; do echo "$input $tool $round $(run_tool "$tool" "$input")" >>results.txt; done
      cmp -s glem2.out "$input.ref" || { echo "FAIL: the $input output differs" >&2; exit 1; }
      cmp -s cat.out "$input.txt"
    done
  done
  rm -f scaled.* base.* ./*.out
fi

seconds() { awk -v s="$1" -v t="$2" '$1 == s && $2 == t { print $4 }' results.txt | median; }
memory() { awk -v s="$1" -v t="$2" '$1 == s && $2 == t { print $5 }' results.txt | sort -n | tail -n 1; }
# A target compares two commands of the same round, which ran seconds apart,
# so that a slow spell of the machine slows both sides: the median over the
# rounds of one's time over the other's. "floor" is the slower of the two
# passes in that round.
paired() {  # input tool against
  awk -v s="$1" -v t="$2" -v u="$3" '
    $1 == s { time[$2, $3] = $4; rounds[$3] = 1 }
    END {
      for (r in rounds) {
        against = u == "floor" ? (time["read-pass", r] > time["write-pass", r] ? time["read-pass", r] : time["write-pass", r]) : time[u, r]
        if (time[t, r] != "" && against > 0) print time[t, r] / against
      }
    }' results.txt | median | awk '{ printf "%.2f", $1 }'
}
# The time per MB of one input over another's, for a tool, paired by round.
per_mb() {  # input against tool
  awk -v s="$1" -v b="$2" -v t="$3" -v ms="$scale" -v mb="$size" '
    $2 == t && ($1 == s || $1 == b) { time[$1, $3] = $4; rounds[$3] = 1 }
    END {
      for (r in rounds)
        if (time[s, r] != "" && time[b, r] > 0) print (time[s, r] / ms) / (time[b, r] / mb)
    }' results.txt | median | awk '{ printf "%.2f", $1 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
at_most() { awk -v v="$1" -v l="$2" 'BEGIN { print (v <= l) ? "met" : "MISSED" }'; }
slower() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b) ? a : b }'; }
megabytes() { case "$1" in small) echo 1 ;; scaled) echo "$scale" ;; *) echo "$size" ;; esac; }

machine="$(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $(df -T "$work" | awk 'NR == 2 { print $2 }') file system"
{
  echo "Machine: $machine; $rounds rounds, medians; each target is the median over"
  echo "the rounds of the ratio of two commands of the same round. Inputs of $size MB: mixed lines"
  echo "(about 49 bytes a line) and short lines (about 21 bytes a line)."
  echo
  echo "| input | tool | median s | MB/s | peak memory KiB |"
  echo "|---|---|---|---|---|"
  for input in mixed short small base scaled four empty; do
    for tool in $tools glem2-loop dd-loop true-loop; do
      s=$(seconds "$input" "$tool")
      [ -n "$s" ] || continue
      mb=$(megabytes "$input")
      case "$input" in
        four) echo "| 4 KB file, 200 runs | $tool | $s | - | $(memory "$input" "$tool") |" ;;
        empty) echo "| empty input, 200 runs | $tool | $s | - | $(memory "$input" "$tool") |" ;;
        *) echo "| $input ($mb MB) | $tool | $s | $(awk -v s="$s" -v m="$mb" 'BEGIN { printf "%.0f", m / s }') | $(memory "$input" "$tool") |" ;;
      esac
    done
  done
} >table.md

{
  echo
  echo "| target | figure | limit | verdict |"
  echo "|---|---|---|---|"
  for input in mixed short; do
    r=$(paired "$input" glem2 cat)
    echo "| stream mode / cat, $input lines | $r | 1.50 | $(at_most "$r" 1.50) |"
    r=$(paired "$input" glem2-console cat)
    echo "| console mode / cat, $input lines | $r | 1.50 | $(at_most "$r" 1.50) |"
    r=$(paired "$input" glem2-nul glem2)
    echo "| output to NUL / stream mode to a file, $input lines | $r | 1.00 | $(at_most "$r" 1.00) |"
  done
  mem_big=$(memory mixed glem2)
  echo "| peak memory KiB, $size MB | $mem_big | 8192 | $(at_most "$mem_big" 8192) |"
  if [ "$scale" -gt 0 ]; then
    r=$(per_mb scaled base glem2)
    echo "| time per MB, $scale MB / $size MB | $r | 1.10 | $(at_most "$r" 1.10) |"
    echo "| peak memory KiB, $scale MB | $(memory scaled glem2) | 8192 | $(at_most "$(memory scaled glem2)" 8192) |"
  fi
  r=$(paired four glem2-loop dd-loop)
  echo "| 200 runs on a 4 KB file / 200 of dd bs=512 on it | $r | 1.10 | $(at_most "$r" 1.10) |"
  r=$(paired empty glem2-loop true-loop)
  echo "| 200 runs on an empty input / 200 of /bin/true | $r | 1.50 | $(at_most "$r" 1.50) |"
  echo
  echo "| for the record | figure |"
  echo "|---|---|"
  for input in mixed short; do
    echo "| ring pass / cat, $input lines | $(paired "$input" ring-pass cat) |"
    echo "| stream mode / ring pass, $input lines | $(paired "$input" glem2 ring-pass) |"
    echo "| stretch pass / cat, $input lines | $(paired "$input" stretch-pass cat) |"
    echo "| stream mode / 512-byte floor, $input lines | $(paired "$input" glem2 floor) |"
    echo "| console mode / 512-byte floor, $input lines | $(paired "$input" glem2-console floor) |"
    for device in scrn cons; do
      echo "| output to ${device^^}: / console mode to a file, $input lines | $(paired "$input" "glem2-$device" glem2-console) |"
    done
  done
  if [ "$scale" -gt 0 ]; then
    echo "| cat's own time per MB, $scale MB / $size MB | $(per_mb scaled base cat) |"
    echo "| stream mode / cat, $scale MB | $(paired scaled glem2 cat) |"
  fi
  echo "| 1 MB run / dd bs=512 on it | $(paired small glem2 dd) |"
  echo "| peak memory $size MB / 1 MB | $(ratio "$mem_big" "$(memory small glem2)") |"
} >>table.md
cat table.md
cp table.md "$root/bench/results.md"

# Time against cat, one bar group per input.
for input in mixed short; do
  floor=$(seconds "$input" cat)
  for tool in $tools; do
    echo "$tool $(ratio "$(seconds "$input" "$tool")" "$floor")"
  done >"bars-$input.dat"
done
gnuplot <<PLOT
set terminal pngcairo size 800,500
set output '$root/bench/throughput.png'
set title 'Time against cat in.txt > out ($size MB, median of $rounds rounds)'
set ylabel 'time / cat'
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.8 border -1
set xtics rotate by -30
set logscale y
set yrange [0.5:*]
set grid ytics
set key top left
plot 'bars-mixed.dat' using 2:xtic(1) title 'mixed lines', 'bars-short.dat' using 2 title 'short lines'
PLOT
grep -q MISSED table.md && exit 1 || exit 0
