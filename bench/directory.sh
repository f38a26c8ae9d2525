#!/usr/bin/env bash
# What the outputs' directory costs a run: a one-point file converted into an
# empty directory and into one of 100,000 entries, and 2,000 small files
# converted in one call (FILES... DIR) against cp of the same files into a
# directory. See bench/README.md.
#
#   bench/directory.sh [BUILD_DIR]
#
# Environment: ROUNDS (default 21), ENTRIES (default 100000), FILES (default
# 2000), CPU (the CPU to pin to, default the last one allowed), KAVLOR (the
# program timed, default the build's: an earlier one, to compare).
#
# Exits with status 1 when a target is not met: the full directory at most
# 1.5 times the empty one, the batch at most 5 times cp, median against
# median.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(realpath -m "${1:-$root/build/bench}")
rounds=${ROUNDS:-21}
entries=${ENTRIES:-100000}
files=${FILES:-2000}
work="$here/data/directory"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVLOR_TESTS=OFF -DKAVLOR_BENCH=ON >/dev/null
cmake --build "$build" >/dev/null
kavlor=${KAVLOR:-$build/kavlor}
measure="$build/bench/kavlor_bench_measure"

pin=()
if command -v taskset >/dev/null; then
  cpu=${CPU:-$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | tail -n 1 | sed 's/.*-//')}
  pin=(taskset -c "$cpu")
fi

rm -rf "$work"
mkdir -p "$work/empty" "$work/full" "$work/inputs" "$work/batch" "$work/copies"
printf '1 10.5 20.25\r\nEND\r\n' >"$work/one.ung"
# The full directory's entries: empty files, as a shared folder's are for
# the directory's own cost, named as other outputs would be.
(cd "$work/full" && seq -f 'entry%06g.VEC' 1 "$entries" | xargs touch)
for ((i = 1; i <= files; i++)); do
  printf '%d 1%d.5 2%d.25\r\n%d 3.75 0.125\r\nEND\r\n' "$i" "$i" "$i" "$((i + 1))" >"$work/inputs/in$i.ung"
done

# wall TIMES_FILE COMMAND...: appends the command's wall time in seconds.
wall() {
  local times=$1
  shift
  "${pin[@]}" "$measure" -i /dev/null -o "$work/result" -- "$@"
  read -r seconds _ status _ <"$work/result"
  if [[ $status != 0 ]]; then
    printf 'failed (%s): %s\n' "$status" "$*" >&2
    exit 1
  fi
  printf '%s\n' "$seconds" >>"$times"
}
median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# ratio A B: A / B to two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# verdict RATIO TARGET
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "met" : "NOT MET") }'; }

: >"$work/empty.times"
: >"$work/full.times"
: >"$work/batch.times"
: >"$work/cp.times"
inputs=("$work"/inputs/*.ung)
for ((round = 0; round < rounds; ++round)); do
  # By turns, so that a slower stretch of the machine weighs on both.
  wall "$work/empty.times" "$kavlor" --span 1 --unit m "$work/one.ung" "$work/empty/out.ung"
  wall "$work/full.times" "$kavlor" --span 1 --unit m "$work/one.ung" "$work/full/out.ung"
  rm -f "$work"/batch/* "$work"/copies/*
  wall "$work/batch.times" "$kavlor" --span 1 --unit m "${inputs[@]}" "$work/batch" 2>/dev/null
  wall "$work/cp.times" cp "${inputs[@]}" "$work/copies"
done

empty=$(median "$work/empty.times")
full=$(median "$work/full.times")
batch=$(median "$work/batch.times")
copy=$(median "$work/cp.times")
status=0
full_ratio=$(ratio "$full" "$empty")
batch_ratio=$(ratio "$batch" "$copy")
printf 'one point into an empty directory, median wall: %s s\n' "$empty"
printf 'one point into a directory of %s entries, median wall: %s s\n' "$entries" "$full"
printf 'full / empty: %s, target 1.5: %s\n' "$full_ratio" "$(verdict "$full_ratio" 1.5)"
printf '%s small files in one call, median wall: %s s\n' "$files" "$batch"
printf 'cp of the same files, median wall: %s s\n' "$copy"
printf 'batch / cp: %s, target 5: %s\n' "$batch_ratio" "$(verdict "$batch_ratio" 5)"
for r in "$full_ratio:1.5" "$batch_ratio:5"; do
  if [[ $(verdict "${r%%:*}" "${r##*:}") != met ]]; then status=1; fi
done
rm -rf "$work"
exit "$status"
