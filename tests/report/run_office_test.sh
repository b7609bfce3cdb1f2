#!/bin/sh
# Runs an office test in a profile of its own (a fresh HOME) and afterwards ends
# every process that still runs with that HOME: the office the test started,
# even when the test crashed or ran out of time.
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

HOME=$home SAL_USE_VCLPLUGIN=svp UNO_PATH=${UNO_PATH:-/usr/lib/libreoffice/program} timeout 90 "$@"
rc=$?
sweep
rm -rf "$home"
exit $rc
