#!/usr/bin/env bash
# The conversion benchmark: builds in Release, generates the inputs, checks
# that kavlor writes the same vector files as the stdio baseline, then times
# kavlor, the baseline and cp in turn, counts instructions with callgrind and
# makes one run at a real terminal (tmux). See bench/README.md.
#
#   bench/run.sh [BUILD_DIR]
#
# Environment: ROUNDS (timed rounds, default 5), SEED (default 1),
# CPU (the CPU to pin to, default the last one allowed), TERMINAL_ROUNDS
# (default 15), SKIP_CALLGRIND=1, SKIP_TIMING=1 (with SKIP_CALLGRIND, for
# the terminal runs alone, against the headless times of the last run),
# SKIP_TERMINAL=1.
#
# Exits with status 1 when a target is not met, kavlor's outputs differ from
# the baseline's or a terminal run fails, once every step has run; the
# figures and the targets are in bench/README.md.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(realpath -m "${1:-$root/build/bench}")
rounds=${ROUNDS:-5}
seed=${SEED:-1}
data="$here/data"
out="$data/out"
mkdir -p "$data" "$out"

say() { printf '%s\n' "$*"; }
section() { printf '\n== %s\n' "$*"; }

# What the run found wanting, one line each, shown at the end.
missed=()
# shown WHAT TEXT: prints TEXT; when it says a target is NOT MET, WHAT is
# missed.
shown() {
  say "$2"
  if [[ $2 == *"NOT MET"* ]]; then missed+=("$1"); fi
}

section "build ($build)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVLOR_TESTS=OFF -DKAVLOR_BENCH=ON >/dev/null
cmake --build "$build" >/dev/null
kavlor="$build/kavlor"
baseline="$build/bench/kavlor_bench_baseline"
generate="$build/bench/kavlor_bench_generate"
measure="$build/bench/kavlor_bench_measure"
status_replay="$build/bench/kavlor_bench_status_replay"

# Pinning keeps the programs off each other's caches and the scheduler's
# migrations out of the figures. The terminal (the tmux server) runs on the
# other CPUs, as a terminal emulator does beside the program it shows.
pin=()
others=()
if command -v taskset >/dev/null; then
  cpu=${CPU:-$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | tail -n 1 | sed 's/.*-//')}
  pin=(taskset -c "$cpu")
  other_cpus=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | while IFS=- read -r low high; do
    for ((c = low; c <= ${high:-$low}; c++)); do if ((c != cpu)); then printf '%s\n' "$c"; fi; done
  done | paste -sd, -)
  [[ -n $other_cpus ]] && others=(taskset -c "$other_cpus")
  say "pinned to CPU $cpu"
else
  say "taskset not found: runs are not pinned"
fi

answers="$data/answers.txt"
printf '1\nm\n' >"$answers"

# generate KIND COUNT: prints the file's path; the file is made once per
# kind, count and seed (again when the generator has changed), and its
# vertex count kept beside it.
generate() {
  local file="$data/$1-$2-s$seed.ung"
  if [[ ! -s $file || ! -s $file.count || $file -ot $here/generate.cc ]]; then
    "$generate" "$1" "$file" "$2" "$seed" >"$file.count"
  fi
  printf '%s\n' "$file"
}
vertices_of() { awk '{print $3}' "$1.count"; }

section "inputs (seed $seed)"
points=$(generate point 1000000)
lines=$(generate line 10000)
# Ten times the point file (460 MB): memory must not grow with the file.
huge_points=$(generate point 10000000)
small_points=$(generate point 100000)
small_lines=$(generate line 1000)
one_point=$(generate point 1)
one_line=$(generate line 1)
for f in "$points" "$lines" "$huge_points" "$small_points" "$small_lines"; do
  say "$(basename "$f"): $(stat -c %s "$f") bytes, $(cat "$f.count")"
done

# convert PROGRAM INPUT NAME: one headless run answered from the pipe,
# writing $out/NAME.VEC and $out/NAME.DVC.
convert() {
  rm -f "$out/$3.VEC" "$out/$3.DVC"
  "$1" "$2" "$out/$3.ung" <"$answers" >/dev/null
}

section "same output as the baseline"
kavlor_converts=1
for f in "$points" "$lines" "$huge_points"; do
  name=$(basename "$f" .ung)
  convert "$baseline" "$f" "$name-baseline"
  if ! convert "$kavlor" "$f" "$name-kavlor" 2>"$out/$name-kavlor.err" || [[ ! -e $out/$name-kavlor.VEC ]]; then
    say "$name: kavlor wrote no vector file: $(head -c 300 "$out/$name-kavlor.err")"
    missed+=("$name: kavlor wrote no vector file")
    kavlor_converts=0
    continue
  fi
  if cmp -s "$out/$name-kavlor.VEC" "$out/$name-baseline.VEC"; then
    say "$name: vector files equal ($(stat -c %s "$out/$name-kavlor.VEC") bytes)"
  else
    say "$name: VECTOR FILES DIFFER: $(cmp "$out/$name-kavlor.VEC" "$out/$name-baseline.VEC" 2>&1 | head -n 1)"
    missed+=("$name: the vector files differ")
    kavlor_converts=0
  fi
  if ! cmp -s "$out/$name-kavlor.DVC" "$out/$name-baseline.DVC"; then
    say "$name: documentation files differ:"
    missed+=("$name: the documentation files differ")
    diff "$out/$name-kavlor.DVC" "$out/$name-baseline.DVC" | sed 's/^/    /' || true
  fi
done
if ((!kavlor_converts)); then
  say "kavlor does not yet convert the generated files the same way: timing the baseline and cp only"
fi

# The binary pair of the same files: GDAL, where installed, must read as
# many features as the file has entries.
for f in "$points" "$lines"; do
  name=$(basename "$f" .ung)
  rm -f "$out/$name-vct".*
  if ! "$kavlor" --format vct "$f" "$out/$name-vct.ung" <"$answers" >/dev/null 2>"$out/$name-vct.err"; then
    say "$name: kavlor --format vct failed: $(head -c 300 "$out/$name-vct.err")"
    missed+=("$name: kavlor --format vct failed")
    continue
  fi
  entries=$(awk '{print $1}' "$f.count")
  if command -v ogrinfo >/dev/null; then
    read_back=$(ogrinfo -ro -so -al "$out/$name-vct.vct" | awk '/^Feature Count:/ {print $3}')
    if [[ $read_back == "$entries" ]]; then
      say "$name: binary pair read back by GDAL, $read_back features ($(stat -c %s "$out/$name-vct.vct") bytes)"
    else
      say "$name: GDAL READS ${read_back:-no} FEATURES of $entries from the binary pair"
      missed+=("$name: the binary pair does not read back")
    fi
  else
    say "$name: binary pair written ($(stat -c %s "$out/$name-vct.vct") bytes); ogrinfo not found, not read back"
  fi
  rm -f "$out/$name-vct".*
done

# time_runs INPUT NAME [PROGRAM...]: ROUNDS rounds of kavlor, baseline, cp
# (or of the programs named) in turn; one line "round program seconds
# rss_kib" per run in $out/NAME.times.
time_runs() {
  local input=$1 name=$2 times="$out/$2.times" round program
  local -a programs=(baseline cp)
  ((kavlor_converts)) && programs=(kavlor vct baseline cp)
  (($# > 2)) && programs=("${@:3}")
  : >"$times"
  cat "$input" >/dev/null # the page cache holds the input for every program alike
  for ((round = 1; round <= rounds; round++)); do
    for program in "${programs[@]}"; do
      rm -f "$out/$name-run".*
      local -a command
      case $program in
        kavlor) command=("$kavlor" "$input" "$out/$name-run.ung") ;;
        vct) command=("$kavlor" --format vct "$input" "$out/$name-run.ung") ;;
        baseline) command=("$baseline" "$input" "$out/$name-run.ung") ;;
        cp) command=(cp "$input" "$out/$name-run.ung") ;;
      esac
      local result
      if ! result=$("${pin[@]}" "$measure" -i "$answers" -- "${command[@]}"); then
        say "$program failed on $(basename "$input") in round $round: $result"
        exit 1
      fi
      echo "$round $program $result" >>"$times"
    done
  done
  rm -f "$out/$name-run".*
}

# report NAME INPUT_BYTES ENTRIES: the figures of one file from its times.
report() {
  awk -v bytes="$2" -v entries="$3" -v rss_allowance_kib="$4" '
    function median(list, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && list[j - 1] > list[j]; j--) {
        t = list[j]; list[j] = list[j - 1]; list[j - 1] = t
      }
      return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
    }
    function extremes(list, n,   i, lo, hi) {
      lo = hi = list[1]
      for (i = 2; i <= n; i++) { if (list[i] < lo) lo = list[i]; if (list[i] > hi) hi = list[i] }
      return sprintf("%.3f..%.3f", lo, hi)
    }
    {
      wall[$2, $1] = $3; if ($4 > rss[$2]) rss[$2] = $4; seen[$2] = 1
      if ($1 > n) n = $1
    }
    END {
      printf "  %-9s %10s %10s %12s\n", "program", "median s", "MB/s", "peak RSS KiB"
      split("kavlor vct baseline cp", order, " ")
      for (k = 1; k <= 4; k++) {
        p = order[k]; if (!seen[p]) continue
        for (r = 1; r <= n; r++) w[r] = wall[p, r]
        m[p] = median(w, n)
        printf "  %-9s %10.3f %10.1f %12d\n", p, m[p], bytes / 1e6 / m[p], rss[p]
      }
      if (!seen["kavlor"]) exit
      for (r = 1; r <= n; r++) {
        if (seen["baseline"]) vs_base[r] = wall["kavlor", r] / wall["baseline", r]
        vs_cp[r] = wall["kavlor", r] / wall["cp", r]
      }
      over_cp = median(vs_cp, n)
      if (seen["baseline"]) {
        speedup = 1 / median(vs_base, n)
        printf "  kavlor/baseline per round: median %.4f (%s), so %.1f times faster (target >= 12: %s)\n",
          1 / speedup, extremes(vs_base, n), speedup, (speedup >= 12 ? "met" : "NOT MET")
      }
      printf "  kavlor/cp per round:       median %.2f (%s) (target <= 5: %s)\n",
        over_cp, extremes(vs_cp, n), (over_cp <= 5 ? "met" : "NOT MET")
      limit = 8192 + rss_allowance_kib
      printf "  kavlor peak RSS %d KiB (target <= %d KiB: %s)\n", rss["kavlor"], limit, (rss["kavlor"] <= limit ? "met" : "NOT MET")
      if (!seen["vct"]) exit
      # The binary pair (vct): from the same reading, so no slower than the text pair.
      for (r = 1; r <= n; r++) { vct_text[r] = wall["vct", r] / wall["kavlor", r]; vct_cp[r] = wall["vct", r] / wall["cp", r] }
      over_text = median(vct_text, n)
      printf "  vct/kavlor per round:      median %.2f (%s) (target <= 1.05: %s)\n",
        over_text, extremes(vct_text, n), (over_text <= 1.05 ? "met" : "NOT MET")
      printf "  vct/cp per round:          median %.2f (%s) (target <= 5: %s)\n",
        median(vct_cp, n), extremes(vct_cp, n), (median(vct_cp, n) <= 5 ? "met" : "NOT MET")
      printf "  vct peak RSS %d KiB (target <= %d KiB: %s)\n", rss["vct"], limit, (rss["vct"] <= limit ? "met" : "NOT MET")
    }' "$out/$1.times"
}

point_bytes=$(stat -c %s "$points")
line_bytes=$(stat -c %s "$lines")
if [[ ${SKIP_TIMING:-0} != 1 ]]; then
section "timing: $rounds rounds of kavlor, baseline, cp"
((rounds >= 5)) || say "fewer than 5 rounds: the figures are only indicative"
time_runs "$points" points
time_runs "$lines" lines
# The baseline would take half a minute a round here, at the speed per
# point it shows on the smaller file.
((kavlor_converts)) && time_runs "$huge_points" huge-points kavlor cp
say "point file $(basename "$points") ($point_bytes bytes, 1000000 points):"
shown "point file: speed or memory" "$(report points "$point_bytes" 1000000 0)"
if ((kavlor_converts)); then
  say "point file $(basename "$huge_points") ($(stat -c %s "$huge_points") bytes, 10000000 points):"
  shown "large point file: speed or memory" "$(report huge-points "$(stat -c %s "$huge_points")" 10000000 0)"
fi
say "line file $(basename "$lines") ($line_bytes bytes, $(vertices_of "$lines") vertices):"
shown "line file: speed or memory" "$(report lines "$line_bytes" "$(vertices_of "$lines")" 0)"
if ((kavlor_converts)); then
  # The line file's memory must not grow with the file: the same figure for
  # a file a tenth of the size.
  rm -f "$out/small-run".*
  small_rss=$("${pin[@]}" "$measure" -i "$answers" -- "$kavlor" "$small_lines" "$out/small-run.ung" | awk '{print $2}')
  rm -f "$out/small-run".*
  say "  kavlor peak RSS on $(basename "$small_lines") ($(stat -c %s "$small_lines") bytes): $small_rss KiB"
fi
fi

# instructions PROGRAM INPUT NAME: the total instructions callgrind counts
# for one headless run, with the options in program_options; the
# per-function profile stays in $out/NAME.callgrind.
program_options=()
instructions() {
  local profile="$out/$3.callgrind"
  rm -f "$out/$3-cg".*
  valgrind --tool=callgrind --dump-instr=no --callgrind-out-file="$profile" \
    "$1" "${program_options[@]}" "$2" "$out/$3-cg.ung" <"$answers" >/dev/null 2>"$out/$3.valgrind.log"
  rm -f "$out/$3-cg".*
  awk '/^summary:/ {print $2}' "$profile"
}

# per_unit PROGRAM BIG SMALL UNITS_BIG UNITS_SMALL NAME [TARGET]: instructions
# per point or vertex, the small file's run taken off for the fixed cost,
# against TARGET when one is given.
per_unit() {
  local big small
  big=$(instructions "$1" "$2" "$6-big")
  small=$(instructions "$1" "$3" "$6-small")
  awk -v b="$big" -v s="$small" -v nb="$4" -v ns="$5" -v target="${7:-0}" 'BEGIN {
    per = (b - s) / (nb - ns)
    printf "%.0f (%.3g instructions for %d units, %.3g for %d)", per, b, nb, s, ns
    if (target > 0) printf " (target <= %d: %s)", target, (per <= target ? "met" : "NOT MET")
    printf "\n" }'
}

if [[ ${SKIP_CALLGRIND:-0} != 1 ]] && command -v valgrind >/dev/null; then
  section "instructions (callgrind; a one-entry file of the same kind taken off as fixed cost)"
  sp_vertices=$(vertices_of "$small_lines")
  one_vertices=$(vertices_of "$one_line")
  programs=(baseline)
  ((kavlor_converts)) && programs=(kavlor vct baseline)
  for program in "${programs[@]}"; do
    binary=$kavlor target=800 program_options=()
    [[ $program == baseline ]] && binary=$baseline target=0
    [[ $program == vct ]] && program_options=(--format vct)
    shown "$program: instructions per point" \
      "  $program per point:  $(per_unit "$binary" "$small_points" "$one_point" 100000 1 "$program-points" $target)"
    shown "$program: instructions per vertex" "  $program per vertex: $(per_unit "$binary" "$small_lines" "$one_line" \
      "$sp_vertices" "$one_vertices" "$program-lines" $target)"
  done
  if ((kavlor_converts)); then
    for kind in points lines; do
      # awk reads on to the end: a pipe closed early would end the script.
      callgrind_annotate --inclusive=yes "$out/kavlor-$kind-big.callgrind" 2>/dev/null |
        awk '/^Ir/ { shown = 1 } shown && n++ < 30' >"$out/kavlor-$kind.profile.txt"
      say "  kavlor inclusive profile, $kind: $out/kavlor-$kind.profile.txt"
    done
  fi
fi

# The terminal runs: kavlor in an 80x25 tmux pane, the answers typed ahead
# during the two-second pause after the kind is shown, so that the wall time
# holds no waiting for a person. That pause (2.0 s) is the only delay a
# terminal run makes and the headless run does not, and is taken off.
terminal_pause=2.0

# in_pane SOCKET COMMAND DONE_FILE [STREAM]: the shell command line COMMAND in
# a fresh 80x25 tmux pane whose server runs on the CPUs beside the pinned
# one, the answers typed ahead a second in (1, Enter, m); returns once
# DONE_FILE holds something, or after two minutes. What the pane received
# goes to STREAM when one is given.
in_pane() {
  local socket=$1 command=$2 done=$3 stream=${4:-} config="$out/tmux.conf"
  printf 'set -g status off\nset -g remain-on-exit on\nset -g default-terminal xterm-256color\n' >"$config"
  "${others[@]}" tmux -L "$socket" -f "$config" new-session -d -x 80 -y 25 -s bench "$command"
  if [[ -n $stream ]]; then
    tmux -L "$socket" pipe-pane -t bench "cat >$(printf '%q' "$stream")"
  fi
  sleep 1
  tmux -L "$socket" send-keys -t bench -l '1'
  tmux -L "$socket" send-keys -t bench Enter
  tmux -L "$socket" send-keys -t bench -l 'm'
  local waited=0
  while [[ ! -s $done ]] && ((waited < 1200)); do
    sleep 0.1
    waited=$((waited + 1))
  done
  tmux -L "$socket" kill-server 2>/dev/null || true
}

# terminal_once INPUT NAME RUN: one run; its result line in $out/NAME.terminal.RUN
# and what the pane received in $out/NAME.terminal.RUN.stream.
terminal_once() {
  local input=$1 name=$2 result="$out/$2.terminal.$3"
  rm -f "$result" "$result.stream" "$out/$name-tty".*
  in_pane "kavlor-bench-$$-$3" "$(printf '%q ' "${pin[@]}" "$measure" -o "$result" -- "$kavlor" "$input" \
    "$out/$name-tty.ung")" "$result" "$result.stream"
  rm -f "$out/$name-tty".*
  [[ -s $result ]]
}

# paused_once INPUT NAME: one headless run that starts after the same pause
# as a terminal run, on the same CPU; prints its wall time.
paused_once() {
  rm -f "$out/$2-paused".*
  "${pin[@]}" "$measure" -i "$answers" -p "$terminal_pause" -- "$kavlor" "$1" "$out/$2-paused.ung" | awk '{print $1, $4}'
  rm -f "$out/$2-paused".*
}

# terminal_runs INPUT NAME KIND: TERMINAL_ROUNDS runs against the headless
# median, and against as many headless runs after the same pause, in turn
# with them: a processor left idle for two seconds starts slower (more so
# on a virtual machine), which is no cost of the status line.
terminal_runs() {
  local input=$1 name=$2 kind=$3 run walls=() paused=() shown=0 last_count final
  local count
  count=$(awk '{print $1}' "$input.count")
  # The row as the operator must last see it: the reading text from column
  # 25, then the writing text from column 45, written over the reading
  # text's end once the count is long enough to reach that far.
  local writing="Writing $kind $count:"
  [[ $kind == Line ]] && writing+=" "
  final=$(awk -v r="Reading $kind $count: " -v w="$writing" 'BEGIN {
    row = sprintf("%80s", "")
    row = substr(row, 1, 24) r substr(row, 25 + length(r))
    row = substr(row, 1, 44) w substr(row, 45 + length(w))
    print substr(row, 1, 80) }' | sed 's/^ *//; s/  */ /g; s/ *$//')
  for ((run = 1; run <= ${TERMINAL_ROUNDS:-15}; run++)); do
    if ! terminal_once "$input" "$name" "$run"; then
      say "  $name: the terminal run did not end within a minute (screen: $out/$name.terminal.$run.stream)"
      missed+=("$name: a terminal run did not end")
      return
    fi
    walls+=("$(awk '{print $1, $4}' "$out/$name.terminal.$run")")
    paused+=("$(paused_once "$input" "$name")")
    # The counts the operator last sees must be the final ones.
    last_count=$("$status_replay" "$out/$name.terminal.$run.stream" | sed 's/^ *//; s/  */ /g; s/ *$//')
    [[ $last_count == "$final" ]] && shown=$((shown + 1))
  done
  local headless
  headless=$(awk '$2 == "kavlor" {print $3}' "$out/$name.times" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
  # One line per round: the terminal run's wall and CPU time, and the paused
  # headless run's beside them, kept in $out/NAME.terminal.pairs.
  paste -d ' ' <(printf '%s\n' "${walls[@]}") <(printf '%s\n' "${paused[@]}") >"$out/$name.terminal.pairs"
  awk -v h="$headless" -v pause="$terminal_pause" -v name="$name" '
    function median(list, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && list[j - 1] > list[j]; j--) {
        t = list[j]; list[j] = list[j - 1]; list[j - 1] = t
      }
      return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
    }
    { t[NR] = $1 - pause; p[NR] = $3 - pause; wall[NR] = t[NR] / p[NR]; cpu[NR] = $2 / $4 }
    END {
      n = NR; tm = median(t, n); pm = median(p, n)
      printf "  %s: terminal median %.3f s of %d runs, less the %.1f s pause; headless median %.3f s: %+.1f%%\n",
        name, tm, n, pause, h, (tm / h - 1) * 100
      printf "  %s: headless after the same pause, median %.3f s; terminal against it per round: wall %+.1f%%, CPU time %+.1f%%\n",
        name, pm, (median(wall, n) - 1) * 100, (median(cpu, n) - 1) * 100
    }' "$out/$name.terminal.pairs"
  if ((shown == ${#walls[@]})); then
    say "  $name: final counts shown in every run ($final)"
  else
    missed+=("$name: the final counts were not shown at the terminal")
    say "  $name: FINAL COUNTS NOT SHOWN in $((${#walls[@]} - shown)) of ${#walls[@]} runs: the last status text drawn was \"${last_count:-none}\", not \"$final\" (see $out/$name.terminal.*.stream)"
  fi
}

# terminal_instructions INPUT NAME: the instructions of one run in the pane
# under callgrind against one headless run: the status line's own work,
# which no pause or neighbour on the machine moves. Under callgrind a run
# lasts some fifty times longer and so draws that many more frames.
terminal_instructions() {
  local input=$1 name=$2 profile="$out/$2.terminal.callgrind" done="$out/$2.terminal.done"
  rm -f "$profile" "$done" "$out/$name-tty".*
  in_pane "kavlor-bench-cg-$$" "$(printf '%q ' valgrind --tool=callgrind --dump-instr=no \
    --callgrind-out-file="$profile" "$kavlor" "$input" "$out/$name-tty.ung") 2>/dev/null; echo done >$(printf '%q' "$done")" "$done"
  rm -f "$out/$name-tty".* "$done"
  local at_terminal headless
  at_terminal=$(awk '/^summary:/ {print $2}' "$profile")
  headless=$(instructions "$kavlor" "$input" "$name-headless-for-terminal")
  shown "$name: the status line's instructions" "$(awk -v t="$at_terminal" -v h="$headless" -v name="$name" 'BEGIN {
    extra = (t / h - 1) * 100
    printf "  %s: instructions at the terminal %.4g, headless %.4g: the status line adds %+.2f%% (target < 5%%: %s)\n",
      name, t, h, extra, (extra < 5 ? "met" : "NOT MET") }')"
}

if [[ ${SKIP_TERMINAL:-0} != 1 ]] && ((kavlor_converts)) && command -v tmux >/dev/null; then
  section "a real terminal: tmux, 80x25"
  terminal_runs "$points" points Point
  terminal_runs "$lines" lines Line
  if command -v valgrind >/dev/null; then
    terminal_instructions "$small_points" points
    terminal_instructions "$small_lines" lines
  fi
fi

section "result"
if ((${#missed[@]} > 0)); then
  say "NOT MET or failed:"
  printf '  %s\n' "${missed[@]}"
  exit 1
fi
say "every target met, outputs equal"
