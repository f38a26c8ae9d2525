#!/usr/bin/env bash
# kavlor against `cat IN > OUT` on the same input, both writing fresh
# outputs, paired and interleaved round by round: with every CPU, on two
# (taskset -c 0,1) and on one (taskset -c 0), on the generated point and
# line files and on the same in the form of double-precision exports (9-digit
# IDs, E notation with 15 significant digits); then the peak memory of the
# ten-million-point file and of one line of five million vertices, in both
# formats. See bench/README.md ("Every CPU").
#
#   bench/cpus.sh BUILD_DIR DATA_DIR
#
# Environment: ROUNDS (default 7), SEED (default 1).
set -euo pipefail

build=$(realpath "$1")
data=$(realpath "$2")
rounds=${ROUNDS:-7}
seed=${SEED:-1}
kavlor="$build/kavlor"
generate="$build/bench/kavlor_bench_generate"
measure="$build/bench/kavlor_bench_measure"
out="$data/out-cpus"
mkdir -p "$out"

input() {
  local file="$data/$1-$2-s$seed.ung"
  if [[ ! -s $file || $file -ot $build/bench/kavlor_bench_generate ]]; then
    "$generate" "$1" "$file" "$2" "$seed" >"$file.count"
  fi
  printf '%s\n' "$file"
}

# pair FILE CPUS: ROUNDS rounds of kavlor and cat in turn (the order
# alternating), each with fresh outputs; prints the medians and the median
# of the rounds' ratios.
pair() {
  local file=$1 cpus=$2 round
  local -a pin=()
  [[ $cpus != all ]] && pin=(taskset -c "$cpus")
  cat "$file" >/dev/null
  local times="$out/pair.times"
  : >"$times"
  for ((round = 1; round <= rounds; round++)); do
    local first=kavlor second=cat
    ((round % 2 == 0)) && first=cat second=kavlor
    for program in $first $second; do
      rm -f "$out"/run.* "$out/cat.out"
      if [[ $program == kavlor ]]; then
        echo "$round kavlor $("${pin[@]}" "$measure" -- "$kavlor" --span 1 --unit m "$file" "$out/run.ung")" >>"$times"
      else
        echo "$round cat $("${pin[@]}" "$measure" -- sh -c 'cat "$1" > "$2"' sh "$file" "$out/cat.out")" >>"$times"
      fi
    done
  done
  rm -f "$out"/run.* "$out/cat.out"
  awk -v name="$(basename "$file" .ung)" -v cpus="$cpus" '
    function median(list, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && list[j - 1] > list[j]; j--) {
        t = list[j]; list[j] = list[j - 1]; list[j - 1] = t
      }
      return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
    }
    $2 == "kavlor" { k[$1] = $3; rss[++nr] = $4 }
    $2 == "cat" { c[$1] = $3 }
    END {
      for (r in k) { ks[++n] = k[r]; cs[n] = c[r]; ratio[n] = k[r] / c[r] }
      printf "%-22s %-5s kavlor %.3f s  cat %.3f s  ratio %.2f  kavlor peak RSS %d KiB\n",
             name, cpus, median(ks, n), median(cs, n), median(ratio, n), median(rss, nr)
    }' "$times"
}

echo "== kavlor against cat IN > OUT ($rounds rounds, $(nproc) CPUs here)"
files=("$(input point 1000000)" "$(input line 10000)" "$(input point-e 1000000)" "$(input line-e 10000)")
for cpus in all 0,1 0; do
  for file in "${files[@]}"; do pair "$file" "$cpus"; done
done

# Both pairs: the binary one holds a long line's values as the text one
# holds its text, in memory up to a MiB and beyond it in a spill file.
echo "== peak memory, every CPU (target: 64 MiB)"
for file in "$(input point 10000000)" "$(input long-line 5000000)"; do
  for format in vec vct; do
    rm -f "$out"/run.*
    result=$("$measure" -- "$kavlor" --format "$format" --span 1 --unit m "$file" "$out/run.ung")
    rss=$(awk '{print $2}' <<<"$result")
    printf '%-22s %-3s %s s, peak RSS %s KiB (%s)\n' "$(basename "$file" .ung)" "$format" \
      "$(awk '{print $1}' <<<"$result")" "$rss" "$( ((rss <= 65536)) && echo met || echo NOT MET)"
    rm -f "$out"/run.*
  done
done
