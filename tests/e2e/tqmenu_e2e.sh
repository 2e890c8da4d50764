#!/usr/bin/env bash
# The installed menu preview on a terminal (tmux, 80 x 25), in an office made
# by tqsetup with 25 courts rewritten by tquill51. Usage: tqmenu_e2e.sh CASE
# with TQ_PREFIX naming the install prefix.
set -euo pipefail

case_name=${1:?case}
prefix=${TQ_PREFIX:?TQ_PREFIX names the install prefix}
bin="$prefix/bin"
for program in tqmenu tqsetup tqtable tquill51; do
  [ -x "$bin/$program" ] || { echo "$program is not installed in $prefix" >&2; exit 1; }
done

source "$(dirname "$0")/tmux_session.sh"

# The set-up keeps its drive map in a configuration folder of the test's own.
XDG_CONFIG_HOME="$work/config" TQ_DRIVE_C="$work/c" "$bin/tqsetup" "$office" >/dev/null
{
  echo "cmenu_desc,c_line1"
  for i in $(seq 1 25); do echo "Court $i,LINE $i"; done
} | "$bin/tqtable" import "$office/COURTS.DBF" 2>/dev/null
(cd "$office" && TQ_DRIVE_C="$work/c" "$bin/tquill51" COURTS </dev/null >/dev/null 2>&1)

case "$case_name" in
  choice)
    start "$bin/tqmenu" courts
    wait_for "Number (+ or - turns the page, Enter ends):"
    [[ "$(screen)" == *" 1  Court 1 "* ]] || fail "page 1 not shown"
    tmx send-keys -t run "+" Enter
    wait_for "21  Court 21"
    tmx send-keys -t run "7" "7" Enter
    wait_for "That number is not on the menu."
    tmx send-keys -t run "2" "3" Enter
    wait_exit 0
    wait_for 'WordPerfect would merge C:\TQUILL\-CRT23.PF'
    ;;

  cancel)
    start "$bin/tqmenu" courts
    wait_for "Number (+ or - turns the page, Enter ends):"
    tmx send-keys -t run "4" Escape
    wait_exit 1
    wait_for "No document chosen."
    ;;

  ctrl_c)
    # Ctrl-C stops the preview with its own status and a word, and gives the
    # terminal back as it was.
    start "$bin/tqmenu" courts
    wait_for "Number (+ or - turns the page, Enter ends):"
    tmx send-keys -t run "4" C-c
    wait_exit 130
    wait_for "tqmenu: stopped with Ctrl-C; no document chosen"
    expect_sane_terminal
    ;;

  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "ok: $case_name"
