#!/usr/bin/env bash
# The real program in a folder whose name is not UTF-8 (byte 0xFF in it): it
# must find its libraries there, by the bytes of the name, and save them at
# its exit, rather than start with empty ones somewhere else.
#
#   scripts/odd_folder.sh [korvell executable]   (default build/src/app/korvell)
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-build/src/app/korvell}
[ -x "$program" ] || { echo "odd folder: no program at $program" >&2; exit 1; }

script_name="odd folder"
. scripts/processes.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/korvell-odd-folder.XXXXXX")
folder="$work/$(printf 'korvell-\xff\xfe')"
pid=
cleanup() {
  local status=$? ended=0
  if [ -n "$pid" ]; then end_process "$pid" "the program" || ended=1; fi
  remove_folder "$work"
  [ "$status" -eq 0 ] && exit "$ended"
  exit "$status"
}
trap cleanup EXIT

mkdir -p "$folder" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$program" "$folder/korvell"
record() { # id name
  printf 'material\n%s\n%s\n' "$1" "$2"
  for x in 0 1.5 3 8 12.5 20 35 60 85 97 100; do printf '%.4f\n' "$x"; done
  printf '650.0000\nregular\n2.6500\n1450.0000\n0.0000\n'
}
# Out of id order: the exit save writes them sorted, which shows it found them.
{ record m2 second; record m1 first; } >"$folder/materials.storage"
expected=$({ record m1 first; record m2 second; } | sha256sum)

export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen
"$folder/korvell" >"$work/log" 2>&1 &
pid=$!
held() { ! flock -n "$folder/materials.storage" true; }
wait_for 30 "the program did not take its libraries" held
# Its handler of SIGTERM is in place before it takes the libraries, so it saves them now.
end_process "$pid" "the program" || exit 1
wait "$pid" || fail "the program exited with status $?"
pid=
[ "$(sha256sum <"$folder/materials.storage")" = "$expected" ] ||
  fail "the libraries in the folder were not the ones read and saved"
[ -e "$folder/norms.storage" ] && [ -e "$folder/receipts.storage" ] ||
  fail "the other libraries were not made beside the program"
echo "odd folder: the libraries were found and saved by the bytes of the folder's name"
