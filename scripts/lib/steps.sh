# The steps of the README commands: each runs with its output in a log file
# under $logs, prints one line, and on failure shows the end of its log.
step() {
  local name=$1 log="$logs/$1.log"
  shift
  printf '%-10s ' "$name"
  if "$@" >"$log" 2>&1; then
    echo "ok      ($log)"
  else
    echo "FAILED  ($log)"
    tail -n 40 "$log"
    exit 1
  fi
}
