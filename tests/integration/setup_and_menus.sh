#!/usr/bin/env bash
# An office's first day through the installed commands: tqsetup leaves the
# launchers where WordPerfect finds them, takes new paths for the Tquill.CFG it
# wrote and refuses them for the office's own, keeps a typed path in CP437;
# tqmenu names the folder it looked in and refuses a word that is no menu.
# Needs the programs installed in TQ_PREFIX.
set -euo pipefail
bin="$TQ_PREFIX/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TQ_DRIVE_C="$work/c" XDG_CONFIG_HOME="$work/config" LANG=C.UTF-8
product="$work/c/TQUILL"
mkdir -p "$work/c/FORMS" "$work/c/WP51" "$work/c/OTHER"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Runs a command; leaves its status in $status, its output in $out and $err.
run() {
  set +e
  "$@" >"$work/out" 2>"$work/err"
  status=$?
  set -e
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

expect() {  # STATUS WHERE TEXT
  [ "$status" -eq "$1" ] || fail "exit $status, not $1: $out $err"
  local text=${!2}
  [[ "$text" == *"$3"* ]] || fail "no \"$3\" in: $text"
}

cfg_field() {  # the bytes of field N (0-based) of Tquill.CFG as hex, up to its NUL
  od -An -tx1 -v -j $(($1 * 45)) -N 45 "$product/Tquill.CFG" | tr -d ' \n' | sed 's/00.*//'
}

run "$bin/tqsetup" "$product"
expect 0 out 'C:\TQUILL\AltF.WPM: written: Alt-F starts the forms menu'
for name in TQPATH ALTC ALTF PSIG LSIG; do
  [ -f "$product/$name.WPM" ] || fail "no launcher $name.WPM after tqsetup"
done

# The set-up's own Tquill.CFG takes new paths, and the launchers follow.
run "$bin/tqsetup" "$product" --wp-macros 'C:\WP51' --forms 'C:\FÖRMS\' --make-forms-folders
expect 0 out 'Tquill.CFG: rewritten: the product path is C:\TQUILL\, the WordPerfect macro path C:\WP51\'
[ "$(cfg_field 2)" = "433a5c4699524d535c" ] || fail "C:\\FÖRMS\\ not stored in CP437: $(cfg_field 2)"
[ -d "$work/c/F"$'\x99'"RMS" ] || fail "the form folder is not named as DOS names it"
[ -f "$work/c/WP51/ALTF.WPM" ] || fail "no AltF.WPM in the new macro folder"
cmp -s "$work/c/WP51/TQPATH.WPM" "$product/TQPATH.WPM" || fail "TqPath.WPM differs between folders"

# A character DOS has no letter for is refused before anything is made.
run "$bin/tqsetup" "$product" --forms 'C:\FORMS…\'
expect 1 err "holds '…' (U+2026)"

# Once the office has changed Tquill.CFG, new paths are refused with the way to set them.
printf 'C:\\FORMS\\\0' | dd of="$product/Tquill.CFG" bs=1 seek=$((2 * 45)) conv=notrunc 2>/dev/null
before=$(od -An -tx1 -v "$product/Tquill.CFG")
run "$bin/tqsetup" "$product" --forms 'C:\FORMS\'
expect 1 err "tquill51 CONFIGURE"
[ "$(od -An -tx1 -v "$product/Tquill.CFG")" = "$before" ] || fail "the office's Tquill.CFG was changed"
run "$bin/tqsetup" "$product"
expect 0 out "Tquill.CFG: left alone: the office's own paths"

# tqmenu: a word that is no menu, a menu not written yet, a folder that is no
# product directory.
run bash -c "cd '$product' && '$bin/tqmenu' court 1"
expect 2 err "court is no menu"
expect 2 err "courts (GetCRT), captions (GetBOX)"
run bash -c "cd '$product' && '$bin/tqmenu' courts 1"
expect 3 err "no GetCRT.WPM in C:\\TQUILL\\ ($product); tquill51 COURTS writes it"
expect 3 err "no menu can be shown here yet"
run bash -c "cd '$work/c/OTHER' && '$bin/tqmenu' forms 1"
expect 3 err "no Tquill.CFG in the current directory $work/c/OTHER (C:\\OTHER\\)"

# After the rewrites the launchers start the menus.
printf 'an answer form' >"$work/c/FORMS/ANSWER.WP"
printf 'form_num,fmenu_desc,file_name,need_sig\n1.000,Answer,ANSWER.WP,N\n' |
  "$bin/tqtable" import "$product/FORMS.DBF" 2>/dev/null
(cd "$product" && "$bin/tquill51" ATTORNEY FORMS </dev/null >"$work/rewrite.txt" 2>&1) || fail "tquill51 FORMS: $(cat "$work/rewrite.txt")"
run bash -c "cd '$product' && '$bin/tqmenu' AltF 1"
expect 0 out 'WordPerfect would merge C:\FORMS\ANSWER.WP'
run bash -c "cd '$product' && '$bin/tqmenu' courts 1"
expect 3 err "menus here: forms, AltC, AltF"
run bash -c "cd '$product' && '$bin/tqmenu' AltC ''"
expect 0 out "WordPerfect would merge C:\\TQUILL\\-Start.pf ($product/-START.PF)"
echo "ok: first day"
