#!/usr/bin/env bash
# End-to-end cases of the installed tquill51 in tmux. Usage: tquill51_e2e.sh CASE
# with TQ_PREFIX naming the install prefix. Each run has its own tmux server
# (private socket, no user configuration), its own office and drive C: folder.
# Waits poll the screen until the expected text is there and the screen has
# stopped changing; nothing waits a fixed time.
set -euo pipefail

case_name=${1:?case}
prefix=${TQ_PREFIX:?TQ_PREFIX names the install prefix}
program="$prefix/bin/tquill51"
if [ ! -x "$program" ]; then
  echo "tquill51 is not installed in $prefix (run cmake --install first)" >&2
  exit 1
fi

export LANG=C.UTF-8
work=$(mktemp -d "${TMPDIR:-/tmp}/tqe2e.XXXXXX")
socket="tqe2e-$$-$case_name-$RANDOM"
office="$work/c/TQUILL"
mkdir -p "$work/c/TQUILL" "$work/c/FORMS"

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

# A stand-in data-entry program that ends with the given code.
child() {
  printf '#!/bin/sh\nexit %s\n' "$1" >"$office/TQDATA.EXE"
  chmod +x "$office/TQDATA.EXE"
}

# A configuration with the default paths.
configuration() {
  {
    printf 'C:\\TQUILL\\'; head -c 35 /dev/zero
    printf 'C:\\TQUILL\\'; head -c 35 /dev/zero
    printf 'C:\\FORMS\\'; head -c 36 /dev/zero
    head -c 360 /dev/zero
  } >"$office/Tquill.CFG"
}

help_text() {
  printf "Enter: 'TQUILL51 CONFIGURE'  to set the paths used by Torvanquillet.\r\n"
  printf "Enter: 'TQUILL51 NOCOLOR'    if the normal colors don't look right.\r\n"
  printf "Enter: 'TQUILL51 COURTS'     to rewrite your courts menu for WP.\r\n"
  printf "Enter: 'TQUILL51 CAPTIONS'   to rewrite your captions menu for WP.\r\n"
  printf "Enter: 'TQUILL51 SIGNATURES' to rewrite your signatures menus for WP.\r\n"
  printf "Enter: 'TQUILL51 FORMS'      to rewrite your forms menu & forms report for WP."
  printf "                                and optionally check your forms\r\n\r\n"
  printf "Multiple options are ok as long as a space separates each one.\r\n\r\n"
  printf "Drive C: is the folder that TQ_DRIVE_C names (TQ_DRIVE_D for D:, and so on).\r\n"
  printf "Without it, C: is found from the current directory when that is the product\r\n"
  printf '%s' 'directory: C:\TQUILL\ run in /office/c/TQUILL makes C: the folder /office/c.'
}

expect_launchers() {
  local dir=$1 name
  for name in TqPath.WPM AltC.WPM AltF.WPM PSig.WPM LSig.WPM; do
    [ -n "$(host_file "$dir" "$name")" ] || fail "launcher macro $name missing in $dir"
  done
}

case "$case_name" in
  help)
    start "$program" help
    wait_exit 0
    got=$(screen)
    expected=$(help_text | tr -d '\r' | fold -w 80 | sed 's/ *$//')
    [[ "$got" == *"$expected"* ]] || fail "help text differs"
    [ -z "$(host_file "$office" Tquill.CFG)" ] || fail "help wrote a configuration"
    ;;

  help_redirected)
    start sh -c "'$program' HELP >'$work/help.txt'"
    wait_exit 0
    cmp -s "$work/help.txt" <(help_text) || fail "redirected help text differs"
    ;;

  first_run)
    child 0
    start "$program"
    wait_for "Complete path for all directories.  Must be VALID or BLANK to exit."
    rows=$(screen)
    row() { sed -n "$(($1 + 1))p" <<<"$rows"; }
    [[ "$(row 2)" == *"WordPerfect Macro Path - C:\\TQUILL\\"* ]] || fail "row 2: $(row 2)"
    [[ "$(row 4)" == *"Torvanquillet Path - C:\\TQUILL\\"* ]] || fail "row 4: $(row 4)"
    [[ "$(row 6)" == *"User Form Path 1 - C:\\FORMS\\"* ]] || fail "row 6: $(row 6)"
    [[ "$(row 8)" == *"User Form Path 2 -"* ]] || fail "row 8: $(row 8)"
    [[ "$(row 24)" == *"Use WP editing commands.  F7 to exit this screen."* ]] || fail "row 24"
    tmx send-keys -t run F7
    wait_exit 0
    cfg=$(host_file "$office" Tquill.CFG)
    [ -n "$cfg" ] || fail "no Tquill.CFG"
    [ "$(stat -c %s "$cfg")" = 495 ] || fail "Tquill.CFG is $(stat -c %s "$cfg") bytes"
    [ "$(head -c 11 "$cfg" | od -An -tx1 | tr -d ' \n')" = "433a5c545155494c4c5c00" ] ||
      fail "first field of Tquill.CFG"
    expect_launchers "$work/c/TQUILL"
    ;;

  configure)
    child 0
    configuration
    mkdir -p "$work/c/WP51"
    start "$program" configure
    wait_for "Complete path for all directories."
    tmx send-keys -t run C-NPage
    tmx send-keys -t run -l 'c:\wp51'
    wait_for "C:\\WP51"
    tmx send-keys -t run F7
    wait_exit 0
    cfg=$(host_file "$office" Tquill.CFG)
    [ "$(stat -c %s "$cfg")" = 495 ] || fail "Tquill.CFG size"
    [ "$(head -c 9 "$cfg" | od -An -tx1 | tr -d ' \n')" = "433a5c575035315c00" ] ||
      fail "first field is not C:\\WP51\\"
    expect_launchers "$work/c/WP51"
    ;;

  child_error)
    child 1
    configuration
    start "$program"
    wait_for "Error trying to run tqdata.exe. Error No. 1"
    tmx send-keys -t run Escape
    wait_exit 0
    ;;

  missing_child)
    configuration
    # A copy of the program beside no data-entry program at all, so the
    # installed one next to the original cannot be found either.
    mkdir -p "$work/bin"
    cp "$program" "$work/bin/tquill51"
    start "$work/bin/tquill51"
    wait_for "Error trying to run tqdata.exe. Error No. 2"
    tmx send-keys -t run Escape
    wait_exit 0
    ;;

  missing_form)
    configuration
    cp "$prefix/share/tquill51/Report.FMT" "$office/"
    # FORMS.DBF: a 193-byte header, one record naming a form that exists
    # nowhere, the end mark.
    {
      printf '\003'; head -c 191 /dev/zero; printf '\r'
      printf ' %6s%-30s%-65s%-12s%s' '1.000' 'Gone form' '' 'GONE.WP' 'P'
      printf '\032'
    } >"$office/FORMS.DBF"
    start "$program" forms
    wait_for "Cannot find your form : GONE.WP"
    tmx send-keys -t run Escape
    wait_exit 0
    report=$(host_file "$office" TqForms.RPT)
    [ -n "$report" ] || fail "no forms report"
    grep -q "GONE.WP" "$report" || fail "the report does not list GONE.WP"
    [ -n "$(host_file "$office" Gt-FRMPg.WPM)" ] || fail "no page-finder macro"
    ;;

  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "ok: $case_name"
