#!/bin/sh
# Drives the key test program in a detached 80 x 25 tmux terminal: the frame,
# the box characters and the Cyrillic text must show, and every key sent
# must arrive as its PC (character, scan code) pair.
# Usage: keytest_tmux.sh <keytest program>
set -u
program=$1
command -v tmux >/dev/null 2>&1 || { echo "tmux not installed: skipped"; exit 77; }
socket="vrk-keytest-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { tm kill-server >/dev/null 2>&1; }
trap cleanup EXIT INT TERM
fail() { echo "FAIL: $*"; echo "--- screen ---"; tm capture-pane -p 2>/dev/null; exit 1; }

# Waits until the pane shows the text (fixed string), up to 5 seconds.
wait_for() {
  i=0
  while [ $i -lt 100 ]; do
    tm capture-pane -p 2>/dev/null | grep -F -q -- "$1" && return 0
    sleep 0.05
    i=$((i + 1))
  done
  fail "never showed: $1"
}

# Too small a terminal gets a message until it is enlarged.
LANG=C.UTF-8 tm new-session -d -x 60 -y 20 -e LANG=C.UTF-8 -e LC_ALL= "$program" || fail "tmux did not start"
wait_for "at least 80 x 25"
tm resize-window -x 80 -y 25
wait_for "Key test"

screen=$(tm capture-pane -p)
for text in \
  "┌────────────────────────────────── Key test ──────────────────────────────────┐" \
  "│  Проверка клавиатуры: Esc Esc или F10 - выход" \
  "╔═╗ ║ ╚═╝ ┌─┐ │ └─┘  блоки ░▒▓█▄▀  стрелки ↑↓►◄" \
  "└──────────────────────────────────────────────────────────────────────────────┘"; do
  printf '%s\n' "$screen" | grep -F -q -- "$text" || fail "missing: $text"
done

# Each key is sent after the previous one has been read, so that no two
# run together into one escape sequence.
n=0
send() {
  expect=$1
  shift
  tm send-keys "$@"
  n=$((n + 1))
  wait_for "key $n: $expect"
}
send "char 00 scan 3B" F1
send "char 00 scan 48" Up
send "char 00 scan 50" Down
send "char 00 scan 4B" Left
send "char 00 scan 4D" Right
send "char 00 scan 51" PgDn
send "char 00 scan 49" PgUp
send "char 00 scan 47" Home
send "char 00 scan 4F" End
send "char 00 scan 52" IC
send "char 00 scan 53" DC
send "char 00 scan 0F" BTab
send "char 09 scan 0F" Tab
send "char 0D scan 1C" Enter
send "char 08 scan 0E" BSpace
send "char 1B scan 01" Escape
send "char E0 scan 23" -l "р"
send "char 85 scan 14" -l "Е"
send "char 61 scan 1E" a
send "char 3A scan 27" -l ":"

# F10 ends the program and with it the session.
tm send-keys F10

i=0
while tm has-session >/dev/null 2>&1; do
  i=$((i + 1))
  [ $i -gt 100 ] && fail "the program did not end on F10"
  sleep 0.05
done

# Ended by SIGTERM, the program gives the terminal back: its screen leaves
# the pane.
LANG=C.UTF-8 tm new-session -d -x 80 -y 25 -e LANG=C.UTF-8 -e LC_ALL= "$program" || fail "tmux did not start"
tm set-option -g remain-on-exit on
wait_for "Key test"
kill -TERM "$(tm display-message -p '#{pane_pid}')"
i=0
until [ "$(tm display-message -p '#{pane_dead}')" = 1 ]; do
  i=$((i + 1))
  [ $i -gt 100 ] && fail "the program did not end on SIGTERM"
  sleep 0.05
done
tm capture-pane -p | grep -F -q "Key test" && fail "the screen was not given back after SIGTERM"
echo "ok: $n keys"
