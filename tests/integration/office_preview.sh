#!/usr/bin/env bash
# The installed commands together, as an office uses them: tqsetup makes a
# product directory, tqtable imports courts, tquill51 rewrites the menus, and
# tqmenu shows the courts menu and names the document WordPerfect would merge.
# Needs the programs installed in TQ_PREFIX.
set -euo pipefail
bin="$TQ_PREFIX/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TQ_DRIVE_C="$work/c"
# tqsetup keeps the drives it used in the user's drive map: the test's own.
export XDG_CONFIG_HOME="$work/config"
product="$work/c/TQUILL"
mkdir -p "$work/c"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$bin/tqsetup" "$product" >"$work/setup.txt"
for line in "COURTS.DBF: created, empty, with its index COURTS.NDX" "TqMenu.WPM: installed" \
  "-Lin8&11.WPM: installed" "Report.FMT: installed" \
  'Tquill.CFG: created: the product path is C:\TQUILL\'; do
  grep -qxF -- "$line" "$work/setup.txt" || fail "tqsetup did not say: $line"
done

{
  echo "cmenu_desc,c_line1"
  for i in $(seq 1 25); do echo "Court $i,LINE $i"; done
  echo "Cour du Québec,LINE 26"
} | LANG=C.UTF-8 "$bin/tqtable" import "$product/COURTS.DBF" 2>/dev/null
(cd "$product" && "$bin/tquill51" COURTS </dev/null >/dev/null 2>&1) || fail "tquill51 COURTS"

# "+" shows page 2; 23 is chosen there.
out=$(cd "$product" && "$bin/tqmenu" courts + 23) || fail "tqmenu courts + 23: $out"
grep -qF 'WordPerfect would merge C:\TQUILL\-CRT23.PF' <<<"$out" || fail "no merge of -CRT23.PF: $out"
grep -qF "21  Court 21" <<<"$out" || fail "page 2 not shown: $out"
# The menu is shown in the terminal's charset: UTF-8, or ASCII stand-ins in
# the C locale, never UTF-8 bytes to a terminal that does not speak it.
out=$(cd "$product" && LANG=C.UTF-8 "$bin/tqmenu" courts + 23)
grep -qF "26  Cour du Québec" <<<"$out" || fail "no UTF-8 in a UTF-8 locale: $out"
out=$(cd "$product" && LC_ALL=C LANG=C "$bin/tqmenu" courts + 23)
grep -qF "26  Cour du Qu?bec" <<<"$out" || fail "not ASCII in the C locale: $out"
# With no drive variable, the product path's drive comes from the current
# directory, as for tquill51.
out=$(cd "$product" && env -u TQ_DRIVE_C "$bin/tqmenu" courts 5) || fail "tqmenu courts 5 without TQ_DRIVE_C: $out"
grep -qF 'WordPerfect would merge C:\TQUILL\-CRT5.PF' <<<"$out" || fail "no merge of -CRT5.PF: $out"
grep -qF "$product/-CRT5.PF" <<<"$out" || fail "-CRT5.PF not found on the inferred drive: $out"
# A drive variable that names no folder stops the preview with its words.
set +e
err=$(cd "$product" && TQ_DRIVE_C="$work/nowhere" "$bin/tqmenu" courts 5 2>&1 >/dev/null)
status=$?
set -e
[ "$status" -eq 3 ] || fail "tqmenu with TQ_DRIVE_C naming no folder exited $status, not 3"
grep -qF "TQ_DRIVE_C names $work/nowhere, which is no folder" <<<"$err" || fail "no word of TQ_DRIVE_C: $err"
# Every command's help goes to standard output with status 0.
for command in tquill51 tqdata tqtable tqsetup tqmenu wpmasm; do
  words="--help -h"
  [ "$command" = tquill51 ] && words=--help  # its option words: HELP in any case
  for word in $words; do
    "$bin/$command" "$word" >"$work/help.txt" 2>"$work/help.err" </dev/null ||
      fail "$command $word exited $?"
    [ -s "$work/help.txt" ] && [ ! -s "$work/help.err" ] || fail "$command $word: no help on stdout"
    grep -q "^Exit status" "$work/help.txt" || fail "$command $word names no exit status"
  done
done
# Enter alone chooses nothing.
set +e
(cd "$product" && "$bin/tqmenu" courts "" >/dev/null)
status=$?
set -e
[ "$status" -eq 1 ] || fail "tqmenu with Enter alone exited $status, not 1"

# Set up again with --upgrade: the courts and their index stay.
"$bin/tqsetup" "$product" --upgrade >"$work/again.txt"
grep -qxF "COURTS.DBF: left alone: a database is never replaced" "$work/again.txt" ||
  fail "courts not left alone: $(cat "$work/again.txt")"
grep -qxF "TqMenu.WPM: up to date" "$work/again.txt" || fail "TqMenu not up to date"
"$bin/tqtable" check "$product/COURTS.DBF" "$product/COURTS.NDX" >/dev/null 2>&1 ||
  fail "the courts index no longer fits"
echo "office set-up and menu preview: ok"
