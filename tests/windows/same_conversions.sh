#!/usr/bin/env bash
# kavlor.exe under Wine converts as kavlor on Linux does: each shared input
# (the samples, the tests' fixtures, the fuzz seeds: points, lines, polygons
# with islands, 3D, DOS line ends, Ctrl-Z, inputs refused) and a large line
# file that the worker threads read, in both formats, with one thread and
# with four, ends with the same status and leaves the same files, byte for
# byte.
#   tests/windows/same_conversions.sh LINUX_KAVLOR WINDOWS_KAVLOR_EXE
set -euo pipefail
linux=$(realpath "${1:?the Linux build\'s kavlor}")
windows=$(realpath "${2:?the Windows build\'s kavlor.exe}")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

# shellcheck source=wine_prefix.sh
source "$here/wine_prefix.sh"

# Lines of ten vertices, some 6 MB of them: chunks for every thread.
awk 'BEGIN {
  for (line = 1; line <= 20000; ++line) {
    printf "%d\n", line
    for (v = 0; v < 10; ++v) printf "%.6f,%.6f\n", line * 1.25 + v * 0.001, -line * 0.5 + v * 3.75
    print "END"
  }
  print "END"
}' >"$scratch/many-lines"

inputs=("$root"/samples/*.UNG "$root"/tests/data/*.UNG "$root"/tests/fuzz/corpus/* "$scratch/many-lines")
compared=0
failed=0
for input in "${inputs[@]}"; do
  for format in vec vct; do
    for threads in 1 4; do
      for side in linux windows; do
        dir="$scratch/$side"
        rm -rf "$dir"
        mkdir "$dir"
        cp "$input" "$dir/IN.UNG"
        program=("$linux")
        [ "$side" = windows ] && program=(wine "$windows")
        status=0
        (cd "$dir" && "${program[@]}" --span 1 --unit m --format "$format" --threads "$threads" IN.UNG OUT.UNG \
          >"$scratch/$side.out" 2>"$scratch/$side.err") || status=$?
        echo "$status" >"$scratch/$side.status"
      done
      case_name="$(basename "$input") --format $format --threads $threads"
      compared=$((compared + 1))
      if ! cmp -s "$scratch/linux.status" "$scratch/windows.status"; then
        echo "$case_name: exit status $(cat "$scratch/linux.status") on Linux, $(cat "$scratch/windows.status") on Windows" >&2
        sed 's/^/  windows: /' "$scratch/windows.err" >&2
        failed=$((failed + 1))
      elif ! diff -r "$scratch/linux" "$scratch/windows" >/dev/null; then
        echo "$case_name: the outputs differ" >&2
        diff -r "$scratch/linux" "$scratch/windows" | head -5 >&2 || true
        failed=$((failed + 1))
      fi
    done
  done
done
echo "$compared conversions compared, $failed differ"
[ "$failed" -eq 0 ]
