#!/usr/bin/env bash
# Replays the corpus (every input must pass), then fuzzes for SECONDS more.
# New inputs go to a scratch corpus; inputs that showed a fault belong in
# tests/fuzz/corpus once the fault is mended.
#   tests/fuzz/run.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=${1:?build directory}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
target="$build/tests/fuzz/fuzz_conversion"
artifacts="$build/fuzz-artifacts/"
mkdir -p "$artifacts"

echo "replaying $(ls "$here/corpus" | wc -l) corpus inputs"
"$target" -runs=0 -artifact_prefix="$artifacts" "$here/corpus"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$here/corpus/"* "$scratch/"
"$target" -max_total_time="$seconds" -artifact_prefix="$artifacts" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -dict="$here/ungenerate.dict" -print_final_stats=1 "$scratch" 2>&1 | tail -n 15
