# Sourced by the Wine tests after their arguments: without wine the test is
# skipped (in CI it fails), and otherwise a fresh Wine prefix is made in a
# scratch directory, `scratch`, that goes when the test ends.
if ! command -v wine >/dev/null; then
  if [ -n "${KAVLOR_CI:-}" ]; then
    echo "wine is missing" >&2
    exit 1
  fi
  echo "skipped: wine is missing (Debian's wine64)"
  exit 0
fi

scratch=$(mktemp -d)
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all
# Wine's server writes into its prefix for a while after the last program
# has ended: it is waited for before the prefix goes.
trap 'wineserver -w 2>/dev/null; rm -rf "$scratch"' EXIT
