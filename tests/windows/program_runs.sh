#!/usr/bin/env bash
# kavlor.exe under Wine as a Windows user runs it: the command-line table
# against the Linux build's answers, names outside ASCII and paths beyond 260
# characters with drive letters and either separator, a run interrupted by
# Ctrl-C (Wine gives the console's Ctrl-C to the program for a SIGINT), by
# Ctrl-Break and by its window closed (each sent as the console sends it:
# see send_control_event.cc), a killed run whose leftovers the next run
# removes, a run killed at each call of its final moves and mended by the
# next, a target that another program holds open, the dialogue at a console
# in tmux and its window's size changed mid-dialogue, and an input beyond
# 4 GiB.
#   tests/windows/program_runs.sh LINUX_KAVLOR WINDOWS_KAVLOR_EXE HOLD_OPEN_EXE SEND_CONTROL_EVENT_EXE \
#     KILL_AT_CALL_EXE RESIZE_CONSOLE_EXE
set -euo pipefail
linux=$(realpath "${1:?the Linux build\'s kavlor}")
windows=$(realpath "${2:?the Windows build\'s kavlor.exe}")
hold_open=$(realpath "${3:?the Windows build\'s hold_open.exe}")
send_control_event=$(realpath "${4:?the Windows build\'s send_control_event.exe}")
kill_at_call=$(realpath "${5:?the Windows build\'s kill_at_call.exe}")
resize_console=$(realpath "${6:?the Windows build\'s resize_console.exe}")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

# shellcheck source=wine_prefix.sh
source "$here/wine_prefix.sh"
# Wine reads the arguments' bytes as UTF-8 in this locale.
export LC_ALL=C.UTF-8
failed=0
# The prefix is made by the first run, which says so.
wine "$windows" --version >/dev/null 2>&1

fail() {
  echo "FAILED: $*" >&2
  failed=$((failed + 1))
}

# The Windows path of a Unix one: Wine's Z: drive is the root.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Runs kavlor.exe in `dir` with the arguments; its status in $status, its
# outputs in $scratch/out and $scratch/err.
run_windows() {
  local dir=$1
  shift
  status=0
  (cd "$dir" && wine "$windows" "$@" >"$scratch/out" 2>"$scratch/err") || status=$?
}

fresh() {
  rm -rf "$1"
  mkdir -p "$1"
}

# The command-line table: each line as the Linux build answers it.
command_lines=(
  ""
  "--version"
  "--help"
  "-h"
  "WELLS.UNG"
  "--bogus WELLS.UNG OUT.UNG"
  "--span WELLS.UNG OUT.UNG"
  "--span 1 --unit furlong WELLS.UNG OUT.UNG"
  "--format dxf --span 1 --unit m WELLS.UNG OUT.UNG"
  "--span 1 --unit m NOSUCH.UNG OUT.UNG"
  "--span 1 --unit m wells.ung OUT.UNG"
  "--span 1 --unit m WELLS.UNG"
  "--span 1 --unit m WELLS.UNG ROADS.UNG OUT"
  "--dry-run WELLS.UNG"
  "--dry-run --json WELLS.UNG"
  "--span 1 --unit m --kind line WELLS.UNG OUT.UNG"
  "--span 1 --unit m -v ROADS.UNG OUT.UNG"
  "--span 2.5 --unit ft --format vct --ref-system utm-31n ROADS.UNG OUT.UNG"
)
for line in "${command_lines[@]}"; do
  read -r -a arguments <<<"$line"
  for side in linux windows; do
    fresh "$scratch/$side"
    cp "$root/samples/WELLS.UNG" "$root/samples/ROADS.UNG" "$scratch/$side/"
    mkdir "$scratch/$side/OUT"
    side_status=0
    program=("$linux")
    [ "$side" = windows ] && program=(wine "$windows")
    # Standard input is empty: a line that would ask gets no answer.
    (cd "$scratch/$side" && "${program[@]}" "${arguments[@]}" </dev/null >"$scratch/$side.out" 2>"$scratch/$side.err") ||
      side_status=$?
    echo "$side_status" >"$scratch/$side.status"
  done
  for what in status out err; do
    cmp -s "$scratch/linux.$what" "$scratch/windows.$what" ||
      fail "kavlor $line: standard ${what/status/exit status} differs: $(diff "$scratch/linux.$what" "$scratch/windows.$what" | head -4)"
  done
  diff -r "$scratch/linux" "$scratch/windows" >/dev/null || fail "kavlor $line: the files differ"
done

# Names outside ASCII, in a directory whose path is beyond 260 characters,
# given with the drive letter and '\', with '/', in the \\?\ form, and
# relative to a current directory above it (which Windows keeps within 260
# characters).
deep="$scratch/données"
below=""
for part in 1 2 3 4 5 6; do below="${below:+$below/}répertoire-$part-ÆØÅ-日本語-$(printf '%040d' "$part")"; done
top=$deep
deep="$top/$below"
mkdir -p "$deep"
cp "$root/samples/ROADS.UNG" "$deep/ROUTES-été.UNG"
expected="$scratch/expected"
fresh "$expected"
cp "$root/samples/ROADS.UNG" "$expected/IN.UNG"
(cd "$expected" && "$linux" --span 1 --unit m IN.UNG IN.UNG)
whole=$(windows_path "$deep/ROUTES-été.UNG")
[ ${#whole} -gt 260 ] || fail "the deep path is only ${#whole} characters"
for form in backslashes slashes relative long-form; do
  case $form in
    backslashes) input=$whole ;;
    long-form) input="\\\\?\\$whole" ;;
    slashes) input=${whole//\\//} ;;
    relative) input="$below/ROUTES-été.UNG" ;;
  esac
  rm -f "$deep/ROUTES-été.VEC" "$deep/ROUTES-été.DVC"
  run_windows "$top" --span 1 --unit m "$input" "$input"
  [ "$status" -eq 0 ] || fail "a deep name ($form): exit status $status: $(cat "$scratch/err")"
  cmp -s "$expected/IN.VEC" "$deep/ROUTES-été.VEC" || fail "a deep name ($form): the .VEC differs"
  # The title holds the name as it was given, in UTF-8.
  grep -qF "Conversion of $input"$'\r' "$deep/ROUTES-été.DVC" || fail "a deep name ($form): the title is not the name"
done

# Ctrl-C while the run waits for its data: nothing is left and the old pair
# stays whole; the status is Linux's for SIGINT.
fresh "$scratch/ctrl-c"
printf 'old vector\r\n' >"$scratch/ctrl-c/OUT.VEC"
printf 'old documentation\r\n' >"$scratch/ctrl-c/OUT.DVC"
mkfifo "$scratch/feed"
(cd "$scratch/ctrl-c" && exec wine "$windows" --span 1 --unit m - OUT.UNG <"$scratch/feed" 2>"$scratch/err") &
program=$!
exec 7>"$scratch/feed"
printf ' 1 2.5 3.5\n' >&7
# The copy of the data beside the outputs shows that the run has started.
for _ in $(seq 100); do
  ls -A "$scratch/ctrl-c" | grep -q kavlor-unnamed && break
  sleep 0.1
done
sleep 0.3
kill -INT "$program"
status=0
wait "$program" || status=$?
exec 7>&-
[ "$status" -eq 130 ] || fail "Ctrl-C: exit status $status: $(cat "$scratch/err")"
[ "$(ls "$scratch/ctrl-c")" = $'OUT.DVC\nOUT.VEC' ] || fail "Ctrl-C left: $(ls -A "$scratch/ctrl-c")"
[ "$(cat "$scratch/ctrl-c/OUT.VEC")" = $'old vector\r' ] || fail "Ctrl-C changed the old .VEC"

# A run killed outright while it waits for the span, its outputs staged,
# leaves them; the next run into the same names removes them and converts.
fresh "$scratch/killed"
cp "$root/samples/ROADS.UNG" "$scratch/killed/IN.UNG"
mkfifo "$scratch/answers"
(cd "$scratch/killed" && exec wine "$windows" IN.UNG OUT.UNG <"$scratch/answers" >/dev/null 2>&1) &
program=$!
exec 7>"$scratch/answers"
for _ in $(seq 50); do
  [ "$(ls -A "$scratch/killed" | wc -l)" -gt 1 ] && break
  sleep 0.1
done
sleep 0.5
kill -KILL "$program"
wait "$program" || true
exec 7>&-
[ "$(ls -A "$scratch/killed" | wc -l)" -gt 1 ] || fail "the killed run had staged nothing"
run_windows "$scratch/killed" --span 1 --unit m IN.UNG OUT.UNG
[ "$status" -eq 0 ] || fail "after a killed run: exit status $status: $(cat "$scratch/err")"
[ "$(ls -A "$scratch/killed")" = $'IN.UNG\nOUT.DVC\nOUT.VEC' ] || fail "after a killed run: $(ls -A "$scratch/killed")"

# A run killed outright right before each of its calls that move, link or
# remove a file (see kill_at_call.cc), making a new pair or replacing an
# old one: the next run into the same names, one that fails before reading
# its input or one that converts by turns, leaves one run's pair in place,
# whole, and nothing else.
fresh "$scratch/converted"
cp "$root/samples/WELLS.UNG" "$scratch/converted/IN.UNG"
(cd "$scratch/converted" && "$linux" --span 1 --unit m IN.UNG OUT.UNG)
for old_pair in no yes; do
  kills=0 half_pairs=0
  for at in $(seq 0 40); do
    dir="$scratch/killed-at-$at-$old_pair"
    fresh "$dir"
    cp "$root/samples/WELLS.UNG" "$dir/IN.UNG"
    if [ "$old_pair" = yes ]; then
      printf 'old vector\r\n' >"$dir/OUT.VEC"
      printf 'old documentation\r\n' >"$dir/OUT.DVC"
    fi
    status=0
    (cd "$dir" && wine "$kill_at_call" "$at" "$(windows_path "$windows")" --span 1 --unit m IN.UNG OUT.UNG \
      >/dev/null 2>"$scratch/err") || status=$?
    [ "$status" -eq 137 ] || break
    kills=$((kills + 1))
    cmp -s "$dir/OUT.VEC" "$scratch/converted/OUT.VEC" && [ "$(cat "$dir/OUT.DVC")" = $'old documentation\r' ] &&
      half_pairs=$((half_pairs + 1))
    input=MISSING.UNG expected=1
    [ $((at % 2)) -eq 1 ] && input=IN.UNG expected=0
    run_windows "$dir" --span 1 --unit m "$input" OUT.UNG
    what="killed before call $at${old_pair/yes/ over an old pair}"
    what=${what/%no/}
    [ "$status" -eq "$expected" ] || fail "$what, the next run: exit status $status: $(cat "$scratch/err")"
    left=$(ls -A "$dir" | tr '\n' ' ')
    if [ "$left" = "IN.UNG " ]; then
      [ "$old_pair" = no ] && [ "$input" = MISSING.UNG ] || fail "$what: the pair is gone"
    elif [ "$left" = "IN.UNG OUT.DVC OUT.VEC " ]; then
      if ! cmp -s "$dir/OUT.VEC" "$scratch/converted/OUT.VEC" || ! cmp -s "$dir/OUT.DVC" "$scratch/converted/OUT.DVC"; then
        [ "$old_pair" = yes ] && [ "$(cat "$dir/OUT.VEC")" = $'old vector\r' ] &&
          [ "$(cat "$dir/OUT.DVC")" = $'old documentation\r' ] || fail "$what: the pair is not one run's"
      fi
    else
      fail "$what, the next run left: $left"
    fi
    rm -rf "$dir"
  done
  [ "$status" -eq 0 ] || fail "a run under kill_at_call: exit status $status: $(cat "$scratch/err")"
  # A new pair's are five: the two staged files' locks let go, the two
  # moves and the lock of the moves let go.
  [ "$kills" -ge 5 ] || fail "only $kills kills${old_pair/yes/ over an old pair}"
  [ "$old_pair" = no ] || [ "$half_pairs" -gt 0 ] || fail "no kill left a new .VEC beside the old .DVC"
done

# A target that another program holds open: a clear message, and neither
# file of the old pair changed.
fresh "$scratch/held"
cp "$root/samples/WELLS.UNG" "$scratch/held/IN.UNG"
printf 'old vector\r\n' >"$scratch/held/OUT.VEC"
printf 'old documentation\r\n' >"$scratch/held/OUT.DVC"
mkfifo "$scratch/hold"
(cd "$scratch/held" && exec wine "$hold_open" OUT.VEC <"$scratch/hold" >"$scratch/held.said") &
holder=$!
exec 8>"$scratch/hold"
for _ in $(seq 50); do
  grep -q held "$scratch/held.said" 2>/dev/null && break
  sleep 0.1
done
run_windows "$scratch/held" --span 1 --unit m IN.UNG OUT.UNG
exec 8>&-
wait "$holder" || true
[ "$status" -eq 1 ] || fail "a target held open: exit status $status"
grep -q "OUT.VEC.*in use by another program" "$scratch/err" || fail "a target held open: $(cat "$scratch/err")"
[ "$(cat "$scratch/held/OUT.VEC")" = $'old vector\r' ] || fail "a target held open: the old .VEC changed"
[ "$(cat "$scratch/held/OUT.DVC")" = $'old documentation\r' ] || fail "a target held open: the old .DVC changed"
[ "$(ls -A "$scratch/held")" = $'IN.UNG\nOUT.DVC\nOUT.VEC' ] || fail "a target held open left: $(ls -A "$scratch/held")"

# The dialogue at a console, in tmux, beside the Linux build's in a pane of
# its own: the same keys to both, and at each step the same text on both
# screens; the colours of the welcome screen, the status line and a failure
# screen as the console gives them; the keys through ReadConsoleInputW, and
# the answers make the Linux build's pair.
if command -v tmux >/dev/null; then
  fresh "$scratch/dialogue"
  fresh "$scratch/dialogue-linux"
  for dir in dialogue dialogue-linux; do
    cp "$root/samples/WELLS.UNG" "$scratch/$dir/"
    printf '1 2 3\r\n' >"$scratch/$dir/BAD.UNG"
  done
  socket="$scratch/tmux"
  socket_linux="$scratch/tmux-linux"
  # Both panes: the dialogue, then a run that fails on BAD.UNG.
  start_panes() {
    tmux -S "$socket" new-session -d -x 80 -y 25 \
      "cd '$scratch/dialogue' && wine '$windows' $1; echo \$? >'$scratch/dialogue.status'; sleep 30"
    tmux -S "$socket_linux" new-session -d -x 80 -y 25 \
      "cd '$scratch/dialogue-linux' && '$linux' $1; sleep 30"
  }
  stop_panes() {
    tmux -S "$socket" kill-server 2>/dev/null || true
    tmux -S "$socket_linux" kill-server 2>/dev/null || true
  }
  # The Windows program's exit status, once it has ended (empty after ten
  # seconds), the panes then stopped.
  ended_status() {
    for _ in $(seq 100); do
      [ -s "$scratch/dialogue.status" ] && break
      sleep 0.1
    done
    stop_panes
    status=$(cat "$scratch/dialogue.status" 2>/dev/null)
  }
  pane_text() { tmux -S "$1" capture-pane -p | sed 's/ *$//'; }
  # The screen with its colours, escape sequences shown as \e.
  pane_colours() { tmux -S "$socket" capture-pane -p -e | sed 's/\x1b/\\e/g'; }
  screen_shows() {
    for _ in $(seq 100); do
      pane_text "$1" | grep -q "$2" && return 0
      sleep 0.1
    done
    return 1
  }
  # Waits for `text` on both screens, then compares them whole.
  same_screens() {
    local text=$1
    screen_shows "$socket" "$text" || fail "the dialogue: no \"$text\" on the screen"
    screen_shows "$socket_linux" "$text" || fail "the dialogue: no \"$text\" on the Linux screen"
    sleep 0.3
    diff <(pane_text "$socket_linux") <(pane_text "$socket") >"$scratch/screens.diff" ||
      fail "the dialogue: the screen with \"$text\" is not the Linux build's: $(cat "$scratch/screens.diff")"
  }
  colours_show() {
    pane_colours | grep -qF "$2" || fail "the dialogue: $1 not in its colours: $(pane_colours)"
  }
  keys() {
    for each in "$socket" "$socket_linux"; do
      tmux -S "$each" send-keys -l "$1"
      [ -z "$2" ] || tmux -S "$each" send-keys "$2"
    done
  }
  start_panes ""
  same_screens "Press any key"
  colours_show "the welcome" '\e[95m                                 Welcome to'
  colours_show "the introduction" '\e[30m\e[46m This program will translate'
  keys "" Enter
  same_screens "full path to the input"
  keys "." Enter
  same_screens "filename (and extension)"
  # The window made small mid-dialogue and then as it was: the screen is
  # drawn again whole at each size. Wine's console on a Unix terminal takes
  # the terminal's size once, when it starts, and never follows it (tmux's
  # resize reaches it as a SIGWINCH it ignores), so the console's own size
  # is changed, as a user's dragging of its window does on Windows (see
  # resize_console.cc). The pane stays as large as it was: at the small
  # size it shows the screen cut to the console's 40x10 window, the rest
  # erased, and back at 80x25 the Linux build's screen, which a resize of
  # its pane has drawn again too.
  small=$(pane_text "$socket_linux" | head -10 | cut -c1-40 | sed 's/ *$//')
  wine "$resize_console" kavlor.exe 40 10 </dev/null || fail "the console could not be made smaller"
  tmux -S "$socket_linux" resize-window -x 40 -y 10
  # Both without their blank rows at the end.
  for _ in $(seq 100); do
    shown=$(pane_text "$socket")
    [ "$shown" = "$small" ] && break
    sleep 0.1
  done
  diff <(echo "$small") <(echo "$shown") >"$scratch/screens.diff" ||
    fail "the dialogue: the screen is not drawn again in a 40x10 window: $(cat "$scratch/screens.diff")"
  wine "$resize_console" kavlor.exe 80 25 </dev/null || fail "the console could not be made larger again"
  tmux -S "$socket_linux" resize-window -x 80 -y 25
  # The first question's answer goes on beyond the small window's 40 columns.
  same_screens "input filename: \.$"
  keys "wells.ung" Enter
  same_screens "(Y/N)"
  keys "y" ""
  same_screens "Processing point file"
  colours_show "the status line" '\e[31m\e[47mProcessing point file...'
  same_screens "co-ord distance of 1"
  keys "1" Enter
  same_screens "units of this measurement"
  keys "m" ""
  ended_status
  [ "$status" = 0 ] || fail "the dialogue: exit status $status"
  cmp -s "$scratch/dialogue-linux/WELLS.VEC" "$scratch/dialogue/WELLS.VEC" || fail "the dialogue: the .VEC differs"
  grep -q "^coord. unit : m"$'\r' "$scratch/dialogue/WELLS.DVC" || fail "the dialogue: the unit is not m"
  rm -f "$scratch/dialogue.status"
  start_panes "BAD.UNG out.ung"
  same_screens "End of File reached"
  colours_show "the failure" '\e[31m\e[47mEnd of File reached...exiting program'
  ended_status
  [ "$status" = 1 ] || fail "the failure: exit status $status"
elif [ -n "${KAVLOR_CI:-}" ]; then
  fail "tmux is missing"
else
  echo "the dialogue skipped: tmux is missing"
fi

# An input beyond 4 GiB: two points apart, blanks between them. Its tail and
# its chunks are read at offsets beyond 32 bits.
fresh "$scratch/big"
fresh "$scratch/big-linux"
{
  printf '1 1.5 2.5\n'
  head -c 4400000000 /dev/zero | tr '\0' ' '
  printf '\n2 3.5 4.5\nEND\n'
} >"$scratch/big/IN.UNG"
ln "$scratch/big/IN.UNG" "$scratch/big-linux/IN.UNG"
(cd "$scratch/big-linux" && "$linux" --span 1 --unit m IN.UNG OUT.UNG)
run_windows "$scratch/big" --span 1 --unit m IN.UNG OUT.UNG
[ "$status" -eq 0 ] || fail "an input beyond 4 GiB: exit status $status: $(cat "$scratch/err")"
for output in OUT.VEC OUT.DVC; do
  cmp -s "$scratch/big-linux/$output" "$scratch/big/$output" || fail "an input beyond 4 GiB: $output differs"
done

# Ctrl-Break and the console window closed, each while the same input is
# being converted into the pair that is there now: nothing is left of the
# run and the old pair stays whole; the status is Linux's for the signal
# that stands for the event (SIGQUIT, SIGHUP).
for event in break:131 close:129; do
  status=0
  (cd "$scratch/big" && wine "$send_control_event" "${event%:*}" '.OUT.DVC.kavlor-~s*' "$(windows_path "$windows")" \
    --span 1 --unit m IN.UNG OUT.UNG >"$scratch/out" 2>"$scratch/err") || status=$?
  [ "$status" -eq "${event#*:}" ] || fail "${event%:*} while converting: exit status $status: $(cat "$scratch/err")"
  [ "$(ls -A "$scratch/big")" = $'IN.UNG\nOUT.DVC\nOUT.VEC' ] ||
    fail "${event%:*} while converting left: $(ls -A "$scratch/big")"
  for output in OUT.VEC OUT.DVC; do
    cmp -s "$scratch/big-linux/$output" "$scratch/big/$output" || fail "${event%:*} while converting changed $output"
  done
done
rm -rf "$scratch/big" "$scratch/big-linux"

[ "$failed" -eq 0 ] || exit 1
echo "every run as expected"
