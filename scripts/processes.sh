# Sourced by the scripts that start real processes (the program, Xvfb, an office):
# one way to start a display, to wait for a condition and to end a process, so
# that no script races a program still saving its libraries at exit.
#
# A script sets `script_name` (the prefix of its messages) before it sources this.

: "${script_name:=$(basename "$0" .sh)}"

fail() {
  echo "$script_name: FAILED: $*" >&2
  exit 1
}

# Polls a command until it succeeds, for at most the given seconds; a slow,
# loaded machine gets the whole time, a quick one none of it.
#   wait_for SECONDS DESCRIPTION COMMAND...   fails with DESCRIPTION on timeout
wait_for() {
  local deadline=$((SECONDS + $1)) what=$2
  shift 2
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$what"
    sleep 0.1
  done
}

alive() { kill -0 "$1" 2>/dev/null; }
gone() { ! alive "$1"; }

# Starts Xvfb on a display it picks itself (-displayfd, never a number that may be
# taken) and exports DISPLAY. The server's pid is in `xvfb_pid`. The server is
# not a job of the script's: its end is not announced as "Killed" on stderr.
#   start_display FOLDER [SCREEN]   FOLDER receives the display number's file
start_display() {
  local folder=$1 screen=${2:-1280x1024x24}
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$folder/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  disown "$xvfb_pid"
  wait_for 30 "Xvfb gave no display within 30 s" test -s "$folder/display"
  export DISPLAY=":$(cat "$folder/display")"
}

# Ends a process the way it expects: SIGTERM, which the program answers by saving
# its libraries and leaving; then up to SECONDS (20) for it to go; SIGKILL only
# after that, and that is a failure of the run. Returns once the process is gone.
#   end_process PID WHAT [SECONDS]
end_process() {
  local pid=$1 what=$2 deadline=$((SECONDS + ${3:-20}))
  alive "$pid" || return 0
  kill -TERM "$pid" 2>/dev/null || true
  while alive "$pid" && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
  if alive "$pid"; then
    kill -KILL "$pid" 2>/dev/null || true
    while alive "$pid"; do sleep 0.1; done
    echo "$script_name: FAILED: $what did not end within ${3:-20} s of SIGTERM and was killed" >&2
    return 1
  fi
}

# Whether a process holds its lock on a file, read from /proc.
#   holds_lock PID PATH
holds_lock() {
  local fd
  for fd in /proc/"$1"/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$2" ] || continue
    grep -q '^lock:' /proc/"$1"/fdinfo/"${fd##*/}" 2>/dev/null && return 0
  done
  return 1
}

# Removes a work folder once nothing writes into it any more; a folder that
# cannot be removed is reported and left, never a failure of the run by itself.
remove_folder() {
  rm -rf "$1" 2>/dev/null || echo "$script_name: note: could not remove $1" >&2
}
