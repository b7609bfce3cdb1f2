# Sourced by the build scripts: how many compilers to run at once. One a
# processor, but no more than the memory available holds at 2 GiB each (a
# sanitized window test takes over 1 GiB to compile): a build that runs out of
# memory has its compiler killed and fails for no fault of the code.
build_jobs() {
  local cores available_kib by_memory
  cores=$(nproc)
  available_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || true)
  [ -n "$available_kib" ] || { echo "$cores"; return; }
  by_memory=$((available_kib / (2 * 1024 * 1024)))
  [ "$by_memory" -ge 1 ] || by_memory=1
  [ "$by_memory" -lt "$cores" ] && echo "$by_memory" || echo "$cores"
}
