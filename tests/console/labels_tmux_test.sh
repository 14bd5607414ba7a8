#!/usr/bin/env bash
# Runs the labels example in a real terminal (a tmux pane): feeds it mouse reports and keys,
# reads the screen back with its colours, and checks what it prints, its exit status, and
# that it gives the terminal back (mouse reporting off, cursor shown).
# Usage: labels_tmux_test.sh path/to/labels path/to/console_crash_helper
set -euo pipefail
labels=$(realpath "$1")
crash_helper=$(realpath "$2")
export TERM=xterm-256color  # tmux needs one; CI runs without
work=$(mktemp -d)
: >"$work/tmux.conf"
tmux() { command tmux -S "$work/tmux" -f "$work/tmux.conf" "$@"; }  # a private server
cleanup() {
  tmux kill-server 2>"$work/kill-server.err" || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A pane of 80 x 24 running labels under a shell that reports the status and then waits.
# The shell catches SIGINT (not ignores: the program must get the default), so that it
# outlives a Ctrl-C and reports the status.
start() {
  tmux new-session -d -x 80 -y 24 -s "$1" \
    "sh -c 'trap : INT; sh -c \"echo \\\$\\\$ > $work/$1.pid; exec $labels\"; echo status=\$?; exec sleep 600'"
  wait_for "$1" 'press q to quit' || fail "$1: the labels never appeared"
}
screen() { tmux capture-pane -p -e -t "$1"; }
plain_screen() { tmux capture-pane -p -t "$1"; }
wait_for() {
  for _ in $(seq 100); do
    plain_screen "$1" | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  return 1
}
# Bytes to the program as if the terminal had sent them.
send() { tmux send-keys -t "$1" -H $(printf '%s' "$2" | od -An -tx1); }
pointer() { send "$1" $'\e[<35;'"$3;$2M"; }  # motion to row $2, column $3
# Mouse reporting with motion, SGR form, cursor shown: "110" while the program has the
# terminal, "001" when it has given it back.
flags() { tmux display -p -t "$1" '#{mouse_any_flag}#{mouse_sgr_flag}#{cursor_flag}'; }
expect_flags() {  # session, flags, why; the program polls, so give it a moment
  for _ in $(seq 60); do
    [ "$(flags "$1")" = "$2" ] && return 0
    sleep 0.05
  done
  fail "$1: $3 (mouse, SGR, cursor: $(flags "$1"), expected $2)"
}
expect_restored() { expect_flags "$1" 001 "terminal not restored"; }
line() { screen "$1" | sed -n "$2p"; }
expect_line() {  # session, row, text that the row must come to hold (colours included), why
  for _ in $(seq 60); do
    line "$1" "$2" | grep -qF -- "$3" && return 0
    sleep 0.05
  done
  fail "$1: row $2 lacks $(printf %q "$3") ($4): $(line "$1" "$2" | cat -v)"
}

# Colours as tmux writes them back: label attribute a in its colour on black, highlight a x 16
# in black on that colour.
plain=$'\e[92m\e[40mplain' plain_hot=$'\e[30m\e[102mplain'
centred=$'\e[96m\e[40mcentred' centred_hot=$'\e[30m\e[106mcentred'
bracketed=$'\e[93mbracketed' framed=$'\e[91mframed'

start click
expect_flags click 110 "mouse reporting not on or cursor not hidden"
pointer click 5 5  # over "plain" (columns 3 to 7)
expect_line click 5 "$plain_hot" "plain under the pointer"
expect_line click 7 "$centred" "centred elsewhere"
expect_line click 9 "$bracketed" "bracketed elsewhere"
expect_line click 11 "$framed" "framed elsewhere"
pointer click 7 43  # the last hot column of "centred" (centre column 40, hot range 37..43)
expect_line click 7 "$centred_hot" "centred under the pointer"
expect_line click 5 "$plain" "plain no longer under the pointer"
pointer click 7 44
expect_line click 7 "$centred" "one column past the hot range"
pointer click 9 40
expect_line click 9 $'\e[30m\e[103mbracketed' "bracketed under the pointer"
send click $'\e[<0;40;9M'  # left button down over "bracketed"
wait_for click status= || fail "click: labels did not end"
plain_screen click | grep -qx 'bracketed' || fail "click: no line 'bracketed' in the output"
plain_screen click | grep -qx 'status=0' || fail "click: status not 0"
expect_restored click

start interrupt
pointer interrupt 5 5
expect_line interrupt 5 "$plain_hot" "plain under the pointer"
tmux send-keys -t interrupt C-c
wait_for interrupt status= || fail "interrupt: labels did not end on Ctrl-C"
plain_screen interrupt | grep -qx 'status=130' || fail "interrupt: status not 130"
plain_screen interrupt | grep -qx 'plain' && fail "interrupt: a label was printed"
expect_restored interrupt

start quit
send quit q
wait_for quit status= || fail "quit: labels did not end on q"
plain_screen quit | grep -qx 'status=0' || fail "quit: status not 0"
[ "$(plain_screen quit | grep -c -x -e plain -e centred -e bracketed -e framed)" = 0 ] ||
  fail "quit: a label was printed"
expect_restored quit

# A terminal with the kitty keyboard protocol sends Ctrl-C as an escape sequence, not as the
# interrupt character: the program must still end as interrupted.
start kitty
expect_flags kitty 110 "mouse reporting not on"
send kitty $'\e[?11u\e[99;5u'  # the protocol's answer (flags 11), then Ctrl-C pressed
wait_for kitty status= || fail "kitty: labels did not end on the protocol's Ctrl-C"
plain_screen kitty | grep -qx 'status=130' || fail "kitty: status not 130"
expect_restored kitty

start terminate
expect_flags terminate 110 "mouse reporting not on before SIGTERM"
kill -TERM "$(cat "$work/terminate.pid")"
wait_for terminate status= || fail "terminate: labels did not end on SIGTERM"
plain_screen terminate | grep -qx 'status=143' || fail "terminate: status not 143"
expect_restored terminate

# Ctrl-Z under a shell with job control: the terminal is given back while the program is
# stopped, and taken again when it continues.
tmux new-session -d -x 80 -y 24 -s suspend "bash --norc --noprofile -i"
tmux send-keys -t suspend "$labels" Enter
wait_for suspend 'press q to quit' || fail "suspend: the labels never appeared"
tmux send-keys -t suspend C-z
wait_for suspend Stopped || fail "suspend: labels did not stop on Ctrl-Z"
expect_restored suspend
tmux send-keys -t suspend fg Enter
expect_flags suspend 110 "mouse reporting not back after fg"
send suspend q
expect_restored suspend
tmux send-keys -t suspend 'echo status=$?' Enter  # fg's status is the program's
wait_for suspend status=0 || fail "suspend: labels did not end with status 0 on q after fg"

# A crash (abort) gives the terminal back too; no core file is left behind.
tmux new-session -d -x 80 -y 24 -s crash \
  "sh -c 'ulimit -c 0; $crash_helper; echo status=\$?; exec sleep 600'"
wait_for crash 'about to crash' || fail "crash: the helper never drew"
wait_for crash status= || fail "crash: the helper did not end"
plain_screen crash | grep -qx 'status=134' || fail "crash: status not 134 (SIGABRT)"
expect_restored crash

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "labels in tmux: all checks passed"
