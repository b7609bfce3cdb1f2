#!/usr/bin/env bash
# Two copies of the real program on one program folder: the second is refused
# the libraries in one message box, and when it exits the first copy's files
# are unchanged; the first then exits normally and saves them whole. Then two
# copies started together, round after round (KORVELL_TWO_COPIES_ROUNDS, 20).
#
#   scripts/two_copies.sh [korvell executable]   (default build/src/app/korvell)
#
# The copies run under Xvfb so their windows can be listed; without Xvfb and
# xwininfo they run offscreen and the message box is not looked for.
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/src/app/korvell}
[ -x "$program" ] || { echo "two copies: no program at $program" >&2; exit 1; }

script_name="two copies"
. scripts/processes.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/korvell-two-copies.XXXXXX")
folder="$work/program"
pids=()
xvfb_pid=""
# Copies still running are ended as a logout ends them, and waited for, before
# their folder goes: a copy saving at exit must not meet a half-removed folder.
cleanup() {
  local status=$? ended=0 pid
  for pid in "${pids[@]}"; do end_process "$pid" "a copy of the program (pid $pid)" || ended=1; done
  if [ -n "$xvfb_pid" ]; then end_process "$xvfb_pid" "Xvfb" || ended=1; fi
  remove_folder "$work"
  [ "$status" -eq 0 ] && exit "$ended"
  exit "$status"
}
trap cleanup EXIT

# The program reads its libraries from the folder of its executable.
mkdir -p "$folder" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$program" "$folder/korvell"

# Libraries as the program writes them, so its own save at exit changes no byte.
{
  printf 'material\nm1\n\xd9\xe5\xe1\xe5\xed\xfc 5-20\n'   # "Щебень 5-20" in code page 1251
  for x in 0 1.5 3 8 12.5 20 35 60 85 97 100; do printf '%.4f\n' "$x"; done
  printf '650.0000\nregular\n2.6500\n1450.0000\n0.0000\n'
} >"$folder/materials.storage"
{
  printf 'norm\nn1\nN\n'
  for i in 0 1 2 3 4 5 6 7 8 9 10; do printf '%d.0000 %d.0000\n' $((5 * i)) $((40 + 6 * i)); done
  for i in $(seq 13); do printf '\n'; done
} >"$folder/norms.storage"
printf 'receipt\nr1\nR\nn1\n3.5000\n2000.0000\n0.8000\nbegin_materials\nm1\n100.0000 0.0000 100.0000\nend_materials\n0.0000\n0.0000\n0.0000\n0.0000\n0.0000\n' \
  >"$folder/receipts.storage"
libraries=("$folder/materials.storage" "$folder/norms.storage" "$folder/receipts.storage")
original=$(cat "${libraries[@]}" | sha256sum)

windows=false
if command -v Xvfb >/dev/null && command -v xwininfo >/dev/null && command -v xprop >/dev/null; then
  start_display "$work"
  export QT_QPA_PLATFORM=xcb
  windows=true
else
  export QT_QPA_PLATFORM=offscreen
fi
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"

# Read from the first copy's open files, never by taking the lock: a probe
# that takes it, however briefly, can be what refuses the copy its libraries.
held() { holds_lock "$first" "$folder/materials.storage"; }
# A copy that has ended and been waited for leaves the list, so its number,
# once reused by another process, is never signalled.
forget() {
  local kept=() pid
  for pid in "${pids[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
  pids=("${kept[@]}")
}
# The error boxes ("Ошибка!") of one process.
error_boxes() {
  local count=0 id
  for id in $(xwininfo -root -tree | grep -F '"Ошибка!"' | awk '{print $1}'); do
    xprop -id "$id" _NET_WM_PID | grep -q "= $1\$" && count=$((count + 1))
  done
  echo "$count"
}
one_error_box() { [ "$(error_boxes "$1")" -eq 1 ]; }

"$folder/korvell" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
# A copy that never takes the libraries says why: its log, and whether it still runs.
running() { local state; state=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${state#Z}" = "$state" ]; }
first_holds() {
  held && return 0
  running "$first" && return 1
  cat "$work/first.log" >&2
  fail "the first copy ended before it took the libraries"
}
wait_for 30 "the first copy did not take the libraries" first_holds

"$folder/korvell" >"$work/second.log" 2>&1 &
second=$!
pids+=("$second")
if $windows; then
  wait_for 30 "the second copy showed no error box" one_error_box "$second"
  # A second box would follow the first at once; a second is long enough to see none.
  sleep 1
  [ "$(error_boxes "$second")" -eq 1 ] || fail "the second copy showed more than one error box"
  [ "$(error_boxes "$first")" -eq 0 ] || fail "the first copy showed an error box"
else
  # Offscreen the box cannot be seen: give the copy time to have done whatever it would.
  sleep 3
fi

# Ending a copy the way a logout does: it leaves through its normal exit.
kill -TERM "$second"
wait_for 30 "the second copy did not exit" gone "$second"
wait "$second" || fail "the second copy exited with status $?"
forget "$second"
[ "$(cat "${libraries[@]}" | sha256sum)" = "$original" ] || fail "the second copy changed the libraries"
[ "$(ls "$folder" | wc -l)" -eq 4 ] || fail "files were left in the program folder: $(ls "$folder")"
held || fail "the first copy lost its hold on the libraries"

kill -TERM "$first"
wait_for 30 "the first copy did not exit" gone "$first"
wait "$first" || fail "the first copy exited with status $?"
forget "$first"
[ "$(cat "${libraries[@]}" | sha256sum)" = "$original" ] || fail "the first copy's save changed the libraries"
[ "$(ls "$folder" | wc -l)" -eq 4 ] || fail "files were left in the program folder: $(ls "$folder")"
echo "two copies: the second was refused$($windows && echo ' in one error box'), the libraries are unchanged"

# Two copies started at the same moment: one takes all three libraries, the
# other none, and says so in one box. Round after round, for the race to show.
held_by() { # pid: how many of the three libraries the process holds
  local count=0 library
  for library in "${libraries[@]}"; do holds_lock "$1" "$library" && count=$((count + 1)); done
  echo "$count"
}
settled() { # a b: one copy holds all three, and the other has shown its box (or had time)
  local a b
  a=$(held_by "$1") b=$(held_by "$2")
  [ $((a + b)) -eq 3 ] && { [ "$a" -eq 3 ] || [ "$b" -eq 3 ]; } || return 1
  $windows || return 0
  [ "$(error_boxes "$1")" -eq 1 ] || [ "$(error_boxes "$2")" -eq 1 ]
}
rounds=${KORVELL_TWO_COPIES_ROUNDS:-20}
for round in $(seq "$rounds"); do
  "$folder/korvell" >"$work/a.log" 2>&1 &
  a=$!
  "$folder/korvell" >"$work/b.log" 2>&1 &
  b=$!
  pids+=("$a" "$b")
  wait_for 30 "round $round: no copy took all three libraries and the other none" settled "$a" "$b"
  # As above: long enough for a box that should not come to show.
  sleep 0.3
  for pid in "$a" "$b"; do
    n=$(held_by "$pid")
    if [ "$n" -eq 0 ] && $windows; then
      [ "$(error_boxes "$pid")" -eq 1 ] || fail "round $round: the refused copy showed $(error_boxes "$pid") boxes"
    elif [ "$n" -eq 3 ] && $windows; then
      [ "$(error_boxes "$pid")" -eq 0 ] || fail "round $round: the copy with the libraries showed an error box"
    fi
  done
  kill -TERM "$a" "$b"
  wait_for 30 "round $round: the copies did not exit" gone "$a"
  wait_for 30 "round $round: the copies did not exit" gone "$b"
  wait "$a" || fail "round $round: a copy exited with status $?"
  wait "$b" || fail "round $round: a copy exited with status $?"
  forget "$a"
  forget "$b"
  [ "$(cat "${libraries[@]}" | sha256sum)" = "$original" ] || fail "round $round: the libraries changed"
done
echo "two copies started together: in each of $rounds rounds one took all three libraries, the other none"
