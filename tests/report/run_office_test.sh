#!/bin/sh
# Runs an office test in a profile of its own (a fresh HOME) and afterwards ends
# every process that still runs with that HOME: the office the test started,
# even when the test crashed or ran out of time.
# With Xvfb at hand the office gets a real X display of its own: only a drawing
# office redraws its charts on its idle pass, as it does on the user's desktop.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/korvell-office-XXXXXX")

sweep() {
  for environ in /proc/[0-9]*/environ; do
    if tr '\0' '\n' 2>/dev/null < "$environ" | grep -qxF "HOME=$home"; then
      pid=${environ#/proc/}
      kill -9 "${pid%/environ}" 2>/dev/null
    fi
  done
}

xvfb=
plugin=svp
display=${DISPLAY:-}
if command -v Xvfb >/dev/null 2>&1; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$home/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do
    [ -s "$home/display" ] && break
    sleep 0.1
  done
  if [ -s "$home/display" ]; then
    display=:$(cat "$home/display")
    plugin=gen
  fi
fi

HOME=$home DISPLAY=$display SAL_USE_VCLPLUGIN=$plugin \
  UNO_PATH=${UNO_PATH:-/usr/lib/libreoffice/program} timeout 90 "$@"
rc=$?
sweep
[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
rm -rf "$home"
exit $rc
