#!/usr/bin/env bash
# The launchers tqsetup writes against those of tquill51's path screen, in
# tmux at 80 x 25. Usage: tqsetup_e2e.sh CASE with TQ_PREFIX naming the
# install prefix.
set -euo pipefail

case_name=${1:?case}
prefix=${TQ_PREFIX:?TQ_PREFIX names the install prefix}
bin="$prefix/bin"
for program in tqsetup tquill51; do
  [ -x "$bin/$program" ] || { echo "$program is not installed in $prefix" >&2; exit 1; }
done

source "$(dirname "$0")/tmux_session.sh"

case "$case_name" in
  launchers_as_path_screen)
    mkdir -p "$work/c/WP51" "$work/setup"
    XDG_CONFIG_HOME="$work/config" TQ_DRIVE_C="$work/c" \
      "$bin/tqsetup" "$office" --wp-macros 'C:\WP51\' --forms 'C:\FORMS\' >/dev/null
    names="TQPATH.WPM ALTC.WPM ALTF.WPM PSIG.WPM LSIG.WPM"
    for name in $names; do
      [ -f "$work/c/WP51/$name" ] || fail "tqsetup wrote no $name"
      mv "$work/c/WP51/$name" "$work/setup/$name"
    done
    cp "$office/Tquill.CFG" "$work/setup/Tquill.CFG"
    # The same paths saved on the path screen: F7 at once.
    printf '#!/bin/sh\nexit 0\n' >"$office/TQDATA.EXE"
    chmod +x "$office/TQDATA.EXE"
    start "$bin/tquill51" CONFIGURE
    wait_for "Complete path for all directories."
    tmx send-keys -t run F7
    wait_exit 0
    for name in $names; do
      written=$(host_file "$work/c/WP51" "$name")
      [ -n "$written" ] || fail "the path screen wrote no $name"
      cmp "$work/setup/$name" "$written" >&2 || fail "$name differs from the path screen's"
    done
    cmp "$work/setup/Tquill.CFG" "$office/Tquill.CFG" >&2 || fail "Tquill.CFG differs"
    ;;

  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "ok: $case_name"
