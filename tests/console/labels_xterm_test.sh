#!/usr/bin/env bash
# Runs the labels example in a real terminal emulator: xterm on a virtual X server (Xvfb),
# with the X server's own pointer and keyboard driven by xdotool. Hovering highlights a
# label; a click held 100 ms and an instant click (press and release together, as a touchpad
# tap sends them) each print the label and end with status 0; a click beside the labels
# never counts for the label the pointer reaches later; q ends with 0, Ctrl-C with 130; and
# afterwards xterm itself answers (DECRQM) that mouse and focus reporting are off and the
# cursor is shown.
#
# The screen is read through xterm: F12 is bound to its print-immediate action, which writes
# the screen, colours included, to a file; the program never sees that key. Pointer positions
# come from that screen and from the cell size that xterm reports. Every wait is for a
# condition, with a time limit.
#
# Usage: labels_xterm_test.sh path/to/labels
# (xterm runs this script again as `--session DIR NAME LABELS`: see session below.)
set -uo pipefail

rows=24 columns=80
border=2  # xterm's inner border, in pixels (-b)

# Inside xterm: says which window this is and what size its cells are, runs labels, then
# asks xterm for the modes the program must have put back. Each answer goes to a file of
# its own, written whole (renamed into place), for the test to wait for.
session() {
  local dir=$1 name=$2 labels=$3
  put() { printf '%s\n' "$2" >"$dir/$name.$1.new" && mv "$dir/$name.$1.new" "$dir/$name.$1"; }
  # An answer from the terminal, up to and including the byte $2, after the query $1 (sent
  # to descriptor 3, the terminal, since the answer is read inside a command substitution).
  exec 3>&1
  ask() {
    local answer saved
    saved=$(stty -g)
    stty -icanon -echo
    printf '%s' "$1" >&3
    IFS= read -r -t 10 -d "$2" answer || answer=
    stty "$saved"
    printf '%s' "$answer"
  }
  trap : INT # outlive Ctrl-C to report the status; the program gets the default action
  put window "$WINDOWID"
  local cell
  cell=$(ask $'\e[16t' t) # CSI 6 ; height ; width t
  [[ $cell =~ 6\;([0-9]+)\;([0-9]+)$ ]] && put cell "${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
  local status=0
  "$labels" 3>&- || status=$?
  put status "$status"
  local mode value modes=
  for mode in 1000 1003 1006 1004 25; do
    value='?'
    # shellcheck disable=SC2016 # DECRQM is CSI ? mode $ p
    [[ $(ask $'\e[?'"$mode"'$p' y) =~ \?$mode\;([0-9])\$$ ]] && value=${BASH_REMATCH[1]}
    modes+="$mode $value"$'\n'
  done
  put modes "${modes%$'\n'}"
}

if [ "${1:-}" = --session ]; then
  shift
  session "$@"
  exit 0
fi

labels=$(realpath "$1")
script=$(realpath "${BASH_SOURCE[0]}")
work=$(mktemp -d)
for tool in Xvfb xterm xdotool; do
  command -v "$tool" >"$work/which" || {
    echo "FAIL: $tool is missing (scripts/setup installs it)" >&2
    rm -rf "$work"
    exit 1
  }
done
xvfb='' xterm_pid=''
cleanup() {
  for pid in $xterm_pid $xvfb; do
    kill "$pid" 2>"$work/kill.err" && wait "$pid" 2>"$work/kill.err"
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT HUP # a test runner's time limit still ends Xvfb and xterm

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# wait_until SECONDS COMMAND...: whether COMMAND succeeds within that time.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}
has_lines() { [ -f "$1" ] && [ "$(tr -cd '\n' <"$1" | wc -c)" -ge "$2" ]; }

# An X server of its own: Xvfb takes a free display number and writes it to descriptor 3.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wait_until 30 has_lines "$work/display" 1 || {
  cat "$work/xvfb.log" >&2
  echo "FAIL: Xvfb did not start" >&2
  exit 1
}
DISPLAY=":$(cat "$work/display")"
export DISPLAY

# The current session: its name, its xterm window, and the size of a cell in pixels.
name='' window='' cell_height='' cell_width=''

start() {
  name=$1
  xterm -hold -geometry "${columns}x$rows" -b "$border" -fa Mono -fs 10 \
    -xrm 'XTerm*allowWindowOps: true' \
    -xrm "XTerm*printFileImmediate: $work/$name.screen" \
    -xrm 'XTerm*printModeImmediate: 2' -xrm 'XTerm*printOptsImmediate: 1' \
    -xrm 'XTerm*VT100.translations: #override <Key>F12: print-immediate()' \
    -e bash "$script" --session "$work" "$name" "$labels" 2>>"$work/xterm.log" &
  xterm_pid=$!
  if ! wait_until 30 test -f "$work/$name.window" || ! wait_until 10 test -f "$work/$name.cell"; then
    fail "$name: xterm did not start or did not report its cell size"
    cat "$work/xterm.log" >&2
    return 1
  fi
  window=$(cat "$work/$name.window")
  read -r cell_height cell_width <"$work/$name.cell"
  # Keys go to the window with the input focus; without a window manager it is set here.
  wait_until 10 xdotool windowfocus --sync "$window" 2>"$work/focus.err" || {
    fail "$name: xterm did not take the focus"
    return 1
  }
  wait_for_screen 'press q to quit' || {
    fail "$name: the labels never appeared"
    return 1
  }
}

stop() {
  kill "$xterm_pid" 2>"$work/kill.err" && wait "$xterm_pid" 2>"$work/kill.err"
  xterm_pid=
}

# run NAME STEPS...: the command STEPS in a new xterm; a step that fails ends the session.
run() {
  start "$1" && "${@:2}"
  stop
}

# The screen as xterm prints it: one line per row, every character after the SGR sequence of
# its colours.
screen() {
  rm -f "$work/$name.screen"*
  xdotool key F12
  local file
  for _ in $(seq 200); do
    for file in "$work/$name.screen"*; do break; done
    if has_lines "$file" "$rows"; then
      sed $'s/\r$//; s/\e#5//g' "$file"
      return 0
    fi
    sleep 0.05
  done
  echo "FAIL: $name: xterm wrote no screen" >&2
  return 1
}
plain() { sed $'s/\e\\[[0-9;]*m//g'; }
# Matches are made on whole outputs, never with grep -q, whose early exit would fail the
# pipeline (pipefail).
screen_has() { [[ $(screen | plain) == *"$1"* ]]; }
wait_for_screen() { wait_until 20 screen_has "$1"; }

# "row column" of the first place the screen shows TEXT.
locate() { screen | plain | awk -v t="$1" 'i = index($0, t) { print NR, i; exit }'; }

# TEXT as xterm prints it in the colours SGR: the sequence before every character.
styled() {
  local out='' i
  for ((i = 0; i < ${#2}; i++)); do out+=$'\e['"$1m${2:i:1}"; done
  printf '%s' "$out"
}
row_has() { [[ $(screen | sed -n "$1p") == *"$2"* ]]; }

# Puts the pointer in the middle of the cell ROW, COLUMN.
point() {
  xdotool mousemove --window "$window" \
    $((border + ($2 - 1) * cell_width + cell_width / 2)) \
    $((border + ($1 - 1) * cell_height + cell_height / 2))
}

# Puts the pointer on LABEL (OFFSET columns into it) and waits until the label is drawn in
# HOT colours; says where it is ("row column") in `at`.
at=
hover() {
  local label=$1 offset=$2 hot=$3
  at=$(locate "$label")
  [ -n "$at" ] || {
    fail "$name: $label is not on the screen"
    return 1
  }
  local row=${at% *} column=${at#* }
  point "$row" $((column + offset))
  wait_until 20 row_has "$row" "$(styled "$hot" "$label")" || {
    fail "$name: $label not highlighted under the pointer"
    screen | plain | sed -n "${row}p" >&2
    return 1
  }
}

# The program's end: its status, and the terminal's modes afterwards (1000, 1003 and 1006:
# mouse reporting; 1004: focus reports; all reset (2); 25: cursor shown, set (1)).
expect_end() {
  local status=$1
  wait_until 20 test -f "$work/$name.status" || {
    fail "$name: labels did not end"
    return 1
  }
  wait_until 60 test -f "$work/$name.modes" || {
    fail "$name: xterm did not answer DECRQM"
    return 1
  }
  [ "$(cat "$work/$name.status")" = "$status" ] ||
    fail "$name: status $(cat "$work/$name.status"), expected $status"
  local expected=$'1000 2\n1003 2\n1006 2\n1004 2\n25 1'
  [ "$(cat "$work/$name.modes")" = "$expected" ] ||
    fail "$name: terminal not given back; DECRQM answers: $(tr '\n' ' ' <"$work/$name.modes")"
}
# shellcheck disable=SC2143 # no grep -q: see screen_has
printed() { [ -n "$(screen | plain | grep -x -- "$1")" ]; }
# shellcheck disable=SC2143
printed_none() { [ -z "$(screen | plain | grep -x -e plain -e centred -e bracketed -e framed)" ]; }

# Label colours as xterm prints them: label attribute a in its colour on black; under the
# pointer, a x 16: black on that colour.
plain_hot='0;30;102' plain_cold='0;92;40'

# A click held 100 ms, as a hand makes it, on the centred label in brackets.
long_click() {
  hover bracketed 0 '0;30;103' || return 1
  row_has "${at% *}" "$(styled '0;97;40' '-> [')" || fail "long: the frame is highlighted too"
  xdotool mousedown 1 sleep 0.1 mouseup 1
  expect_end 0 || return 1
  printed bracketed || fail "long: the label was not printed"
}
run long long_click

# Instant clicks: press and release reach the program in one read, before it looks.
tap() {  # label, offset of the pointer into it, its colours under the pointer
  local label=$1
  hover "$@" || return 1
  xdotool click 1
  expect_end 0 || return 1
  printed "$label" || fail "$name: the label was not printed"
}
run tap-centred tap centred 6 '0;30;106' # its last hot column
run tap-framed tap framed 0 '0;30;101'

# A click beside the labels, then the pointer onto one, then q: the click is not the label's.
click_beside() {
  hover plain 0 "$plain_hot" || return 1
  local row=${at% *}
  point "$row" 40 # the same row, far right of "plain"
  wait_until 20 row_has "$row" "$(styled "$plain_cold" plain)" || {
    fail "quit: plain still highlighted away from the pointer"
    return 1
  }
  xdotool click 1
  hover plain 2 "$plain_hot" || return 1
  xdotool key q
  expect_end 0 || return 1
  printed_none || fail "quit: a label was printed"
}
run quit click_beside

interrupt() {
  hover plain 0 "$plain_hot" || return 1
  xdotool key ctrl+c
  expect_end 130 || return 1
  printed_none || fail "interrupt: a label was printed"
}
run interrupt interrupt

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "labels in xterm: all checks passed"
