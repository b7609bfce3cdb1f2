#!/usr/bin/env bash
# Runs a program against a throw-away PostgreSQL server of its own: initdb and
# pg_ctl of the Debian package, in a temporary folder, listening on a Unix
# socket in that folder only (no TCP port). As root the server runs as the
# package's postgres user. The program finds the server in KORVELL_TEST_PGHOST
# (the socket's folder) and connects as KORVELL_TEST_PGUSER, the superuser. The
# server is stopped (fast, waited for) and the folder removed however the
# program ends (its own time limit is below CTest's, so the script ends it); exit 77 (skipped) where the server is not installed.
#   run_database_test.sh PROGRAM [ARGS...]
set -u
script_name="database test"
. "$(dirname "$0")/../../scripts/processes.sh"

bin=${KORVELL_PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "$script_name: no PostgreSQL server installed (scripts/install-deps.sh); skipped" >&2
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/korvell-pg-XXXXXX")
data=$work/data
socket=$work/socket
logs=$work/logs
mkdir -p "$data" "$socket" "$logs"
as_server=()
superuser=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  # The server refuses to run as root; its folders become the postgres user's,
  # and the work folder lets it through.
  chown postgres: "$data" "$socket" "$logs"
  chmod 711 "$work"
  as_server=(runuser -u postgres --)
  superuser=postgres
fi

cleanup() {
  if [ -f "$data/postmaster.pid" ]; then
    "${as_server[@]}" "$bin/pg_ctl" -D "$data" -m fast -w -t 30 stop >/dev/null 2>&1
    # A server that did not stop in time is ended by its pid and waited for.
    if [ -f "$data/postmaster.pid" ]; then
      pid=$(head -n 1 "$data/postmaster.pid")
      [ -n "$pid" ] && { end_process "$pid" "the PostgreSQL server" 20 || true; }
    fi
  fi
  remove_folder "$work"
}
trap cleanup EXIT
# A signal ends the program and then the script through its exit, so the
# server is stopped then too. The program runs in the background, since a
# signal's trap waits for a foreground command to end.
program_pid=
on_signal() {
  [ -n "$program_pid" ] && { end_process "$program_pid" "the test program" || true; }
  exit 143
}
trap on_signal TERM INT HUP

"${as_server[@]}" "$bin/initdb" -D "$data" -U "$superuser" -A trust -E UTF8 --locale=C.UTF-8 \
  >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log" >&2; fail "initdb failed"; }
# The login refused in the tests: one role needs a password; every other
# local login is trusted.
cat >"$work/hba" <<HBA
local all korvell_locked scram-sha-256
local all all trust
HBA
"${as_server[@]}" cp "$work/hba" "$data/pg_hba.conf"
# The same start serves a test that stops the server while a client works
# and starts it again: KORVELL_TEST_PGSERVER stop|start.
cat >"$work/server" <<SERVER
#!/usr/bin/env bash
case "\$1" in
  start) exec ${as_server[*]} "$bin/pg_ctl" -D "$data" -w -t 60 -l "$logs/server.log" \\
           -o "-c listen_addresses='' -k $socket -c fsync=off -c max_connections=60" start ;;
  stop) exec ${as_server[*]} "$bin/pg_ctl" -D "$data" -m fast -w -t 30 stop ;;
esac
SERVER
chmod 755 "$work/server"
"$work/server" start >/dev/null ||
  { cat "$logs/server.log" >&2; fail "the server did not start"; }

KORVELL_TEST_PGHOST=$socket KORVELL_TEST_PGUSER=$superuser KORVELL_TEST_PGSERVER=$work/server \
  timeout 500 "$@" &
program_pid=$!
wait "$program_pid"
rc=$?
program_pid=
[ "$rc" -eq 0 ] || tail -n 20 "$logs/server.log" >&2
exit $rc
