# The tmux harness of the end-to-end tests, sourced by each test script after
# it has set $work (a scratch folder, removed at the end), $socket (a private
# tmux server name) and $office (the folder the program starts in). Each run
# has its own tmux server (private socket, no user configuration). Waits poll
# the screen until the expected text is there and the screen has stopped
# changing; nothing waits a fixed time.

tmx() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tmx kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "---- sessions ----" >&2
  tmx ls >&2 2>&1 || true
  local pid
  pid=$(tmx display -p -t run '#{pane_pid}' 2>/dev/null || true)
  [ -n "$pid" ] && ps -o pid,stat,wchan:20,args -p "$pid" >&2 || true
  echo "---- screen ----" >&2
  tmx capture-pane -p -t run 2>/dev/null >&2 || true
  exit 1
}

# Starts the program in session "run". A first session sets the options, so
# that remain-on-exit already holds when the program ends. The program runs
# under a small shell that notes its exit status in a file and then keeps the
# pane open, so the screen can be read as the program left it.
start() {
  tmx new-session -d -s boot -x 80 -y 25
  tmx set -sg escape-time 10
  tmx set -g remain-on-exit on
  tmx set -g default-terminal tmux-256color
  tmx new-session -d -s run -x 80 -y 25 -c "$office" \
    -e TERM=tmux-256color -e LANG=C.UTF-8 -e "TQ_DRIVE_C=$work/c" -e "TQ_STATUS=$work/status" \
    sh -c '"$0" "$@"; echo "$?" >"$TQ_STATUS.part"; mv "$TQ_STATUS.part" "$TQ_STATUS"; exec cat' \
    "$@"
}

screen() { tmx capture-pane -p -t run; }

# Polls until the screen holds $1 and then shows the same content twice in a row.
wait_for() {
  local text=$1 deadline=$((SECONDS + 20)) last="" now
  while ((SECONDS < deadline)); do
    now=$(screen)
    if [[ "$now" == *"$text"* && "$now" == "$last" ]]; then
      return 0
    fi
    last=$now
    sleep 0.05
  done
  fail "timed out waiting for: $text"
}

# Polls until the program has ended; checks its exit status.
wait_exit() {
  local expected=$1 deadline=$((SECONDS + 20)) status
  while ((SECONDS < deadline)); do
    if [ -f "$work/status" ]; then
      status=$(cat "$work/status")
      [ "$status" = "$expected" ] || fail "exit status $status, expected $expected"
      return 0
    fi
    sleep 0.05
  done
  fail "the program did not end"
}

# The host file of a DOS-style name, matched without regard to case.
host_file() {
  local dir=$1 name=$2
  find "$dir" -maxdepth 1 -iname "$name" -print -quit
}

