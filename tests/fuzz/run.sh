#!/usr/bin/env bash
# Replays the seeds (every input must pass), then fuzzes for SECONDS more,
# growing a corpus from them in a scratch directory that goes at the end.
#   tests/fuzz/run.sh BUILD_DIR [SECONDS]
# Environment: FORKS (fuzzing processes side by side, default one a CPU).
#
# The seeds: tests/fuzz/corpus holds the hand-written inputs and the inputs
# that once showed a fault (each commits with the fix it found), and the
# samples and the golden inputs of the tests are seeds too. Generated inputs
# are not kept: a run grows them afresh in a minute. An input that shows a
# fault lands in BUILD_DIR/fuzz-artifacts; once the fault is mended it
# belongs in tests/fuzz/corpus under a name that says what it shows.
set -euo pipefail
build=${1:?build directory}
seconds=${2:-60}
forks=${FORKS:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
target="$build/tests/fuzz/fuzz_conversion"
artifacts="$build/fuzz-artifacts/"
mkdir -p "$artifacts"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$here/corpus/"* "$scratch/"
for seed in "$root"/samples/*.UNG "$root"/tests/data/*.UNG; do
  cp "$seed" "$scratch/$(basename "$(dirname "$seed")")-$(basename "$seed")"
done

echo "replaying $(ls "$scratch" | wc -l) seeds"
"$target" -runs=0 -artifact_prefix="$artifacts" "$scratch"

# -len_control=0: inputs of any length up to max_len from the start, so that
# the long runs of entries the quick paths take are reached within the run.
# The forked processes stop at a timeout or running out of memory as at a
# crash, as a single process does.
"$target" -fork="$forks" -ignore_timeouts=0 -ignore_ooms=0 -max_total_time="$seconds" \
  -artifact_prefix="$artifacts" -timeout=10 -rss_limit_mb=2048 -max_len=4096 -len_control=0 \
  -dict="$here/ungenerate.dict" -print_final_stats=1 "$scratch" 2>&1 | tail -n 15
echo "grown to $(ls "$scratch" | wc -l) inputs; replayed:"
"$target" -runs=0 "$scratch" 2>&1 | grep INITED
