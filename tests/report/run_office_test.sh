#!/usr/bin/env bash
# Runs an office test in a profile of its own (a fresh HOME) and afterwards ends
# every process that still runs with that HOME: the office the test started,
# even when the test crashed or ran out of time. The profile goes only once
# every such process has gone.
# With Xvfb at hand the office gets a real X display of its own: only a drawing
# office redraws its charts on its idle pass, as it does on the user's desktop.
set -u
script_name="office test"
. "$(dirname "$0")/../../scripts/processes.sh"

home=$(mktemp -d "${TMPDIR:-/tmp}/korvell-office-XXXXXX")

# The processes whose environment names this run's HOME.
ours() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$pid" = "$$" ] && continue
    if tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "HOME=$home"; then echo "$pid"; fi
  done
}
none_left() { [ -z "$(ours)" ]; }
# Asked first, so an office writes its profile whole; forced after 20 s.
sweep() {
  local pid left
  for pid in $(ours); do kill -TERM "$pid" 2>/dev/null; done
  local deadline=$((SECONDS + 20))
  until none_left || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
  left=$(ours)
  [ -z "$left" ] && return 0
  for pid in $left; do kill -KILL "$pid" 2>/dev/null; done
  until none_left; do sleep 0.1; done
}

xvfb_pid=
plugin=svp
display=${DISPLAY:-}
if command -v Xvfb >/dev/null 2>&1; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$home/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  disown "$xvfb_pid"
  deadline=$((SECONDS + 30))
  until [ -s "$home/display" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
  if [ -s "$home/display" ]; then
    display=:$(cat "$home/display")
    plugin=gen
  fi
fi

# A test that outlives its time is shown where it waits (its threads' stacks,
# when gdb is at hand) before it is ended: a hang must say where it hangs.
HOME=$home DISPLAY=$display SAL_USE_VCLPLUGIN=$plugin \
  UNO_PATH=${UNO_PATH:-/usr/lib/libreoffice/program} "$@" &
test_pid=$!
deadline=$((SECONDS + 90))
while alive "$test_pid" && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
if alive "$test_pid"; then
  echo "$script_name: FAILED: $1 still ran after 90 s; where it waits:" >&2
  if command -v gdb >/dev/null 2>&1; then
    gdb -p "$test_pid" -batch -ex "thread apply all bt 30" 2>/dev/null | grep -E '^(Thread|#)' >&2
  fi
  kill -KILL "$test_pid" 2>/dev/null
fi
wait "$test_pid"
rc=$?
# A test that died of a signal says so: its last lines of output may be lost with it.
[ "$rc" -gt 128 ] && echo "$script_name: FAILED: $1 died of signal $((rc - 128)) ($(kill -l $((rc - 128)) 2>/dev/null))" >&2
sweep
[ -n "$xvfb_pid" ] && { end_process "$xvfb_pid" "Xvfb" || true; }
remove_folder "$home"
exit $rc
