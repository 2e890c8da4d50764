#!/usr/bin/env bash
# The office's drive map as the installed programs keep and read it: tqsetup
# takes it from a DOSBox configuration, gives it back as mount lines, sets up
# an office through it without a variable and asks before changing it.
# Needs the programs installed in TQ_PREFIX.
set -euo pipefail
bin="$TQ_PREFIX/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset $(compgen -e | grep '^TQ_DRIVE_') 2>/dev/null || true
export XDG_CONFIG_HOME="$work/config"
map="$XDG_CONFIG_HOME/tquill51/drives"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir -p "$work/dos/c" "$work/dos/drive d"
cat >"$work/dosbox.conf" <<CONF
[sdl]
fullscreen=false
[autoexec]
@echo off
mount c $work/dos/c
mount d "$work/dos/drive d" -t dir
imgmount e $work/floppy.img -t floppy
mount f $work/dos/nothing-here
c:
CONF

"$bin/tqsetup" --dosbox "$work/dosbox.conf" >"$work/dosbox.txt" 2>&1 ||
  fail "tqsetup --dosbox: $(cat "$work/dosbox.txt")"
grep -qF "dosbox.conf:7: imgmount e mounts an image, not a folder: skipped" "$work/dosbox.txt" ||
  fail "no word of the image: $(cat "$work/dosbox.txt")"
grep -qF "F: $work/dos/nothing-here is no folder on this machine: skipped" "$work/dosbox.txt" ||
  fail "no word of the missing folder: $(cat "$work/dosbox.txt")"
grep -qxF "$map: created" "$work/dosbox.txt" || fail "the map not created: $(cat "$work/dosbox.txt")"
expected="# DOS drives: a drive letter and a colon, then the host folder it stands for.
C: $work/dos/c
D: $work/dos/drive d"
[ "$(cat "$map")" = "$expected" ] || fail "the map reads: $(cat "$map")"

# The same drives as DOSBox mount lines.
out=$("$bin/tqsetup" --print-dosbox) || fail "tqsetup --print-dosbox"
[ "$out" = "mount c $work/dos/c
mount d \"$work/dos/drive d\"" ] || fail "mount lines: $out"

# An office set up through the map alone, which it leaves as it was.
"$bin/tqsetup" "$work/dos/c/TQUILL" >"$work/setup.txt" 2>&1 || fail "tqsetup DIR: $(cat "$work/setup.txt")"
grep -qxF 'Tquill.CFG: created: the product path is C:\TQUILL\' "$work/setup.txt" ||
  fail "no product path through the map: $(cat "$work/setup.txt")"
grep -qxF "$map: up to date" "$work/setup.txt" || fail "map not up to date: $(cat "$work/setup.txt")"

# A variable for another folder: without a terminal the map is left alone
# and the set-up still done; --replace-drives changes it.
mkdir -p "$work/other"
TQ_DRIVE_C="$work/other" "$bin/tqsetup" "$work/other/TQ2" </dev/null >"$work/other.txt" 2>&1 ||
  fail "tqsetup with TQ_DRIVE_C: $(cat "$work/other.txt")"
grep -qF "$map: left alone: it differs (C: $work/dos/c becomes $work/other)" "$work/other.txt" ||
  fail "not left alone: $(cat "$work/other.txt")"
grep -qxF "C: $work/dos/c" "$map" || fail "the map changed without asking"
TQ_DRIVE_C="$work/other" "$bin/tqsetup" "$work/other/TQ2" --replace-drives >"$work/replace.txt" 2>&1 ||
  fail "tqsetup --replace-drives: $(cat "$work/replace.txt")"
grep -qxF "C: $work/other" "$map" || fail "--replace-drives did not change the map: $(cat "$map")"

# --dosbox asked for the map: left alone without a terminal, it fails.
set +e
"$bin/tqsetup" --dosbox "$work/dosbox.conf" </dev/null >"$work/again.txt" 2>&1
status=$?
set -e
[ "$status" -eq 1 ] || fail "--dosbox over a differing map without a terminal: exit $status"
grep -qF "$map: left alone: it differs" "$work/again.txt" || fail "$(cat "$work/again.txt")"
"$bin/tqsetup" --dosbox "$work/dosbox.conf" --replace-drives >/dev/null 2>&1 ||
  fail "--dosbox --replace-drives"
grep -qxF "C: $work/dos/c" "$map" || fail "--dosbox --replace-drives did not write the map"

# tquill51 finds a drive that only the map names (the forms' D:), and a
# variable overrides the map.
printf '# the office\nC: %s\nD: "%s"   # forms\n' "$work/dos/c" "$work/dos/drive d" >"$map"
mkdir -p "$work/dos/drive d/FORMS"
office="$work/dos/c/TQ3"
"$bin/tqsetup" "$office" --forms 'D:\FORMS\' >"$work/tq3.txt" 2>&1 ||
  fail "tqsetup with D: from the map: $(cat "$work/tq3.txt")"
printf 'fmenu_desc,form_num,file_name,need_sig\nA letter,1,LETTER.FRM,N\n' |
  "$bin/tqtable" import "$office/FORMS.DBF" >/dev/null 2>&1 || fail "tqtable import through the map"
# The form itself lies on D:, where only the map puts it: found there, the
# run is done.
printf 'a letter' >"$work/dos/drive d/FORMS/LETTER.FRM"
(cd "$office" && "$bin/tquill51" FORMS </dev/null >"$work/forms.txt" 2>&1) ||
  fail "tquill51 FORMS with D: from the map: $(cat "$work/forms.txt")"
grep -qF "form not found" "$work/forms.txt" &&
  fail "LETTER.FRM on D: was not found: $(cat "$work/forms.txt")"
set +e
(cd "$office" && XDG_CONFIG_HOME="$work/none" "$bin/tquill51" FORMS </dev/null >"$work/none.txt" 2>&1)
status=$?
(cd "$office" && TQ_DRIVE_D="$work/nowhere" "$bin/tquill51" FORMS </dev/null >"$work/var.txt" 2>&1)
varStatus=$?
set -e
[ "$status" -eq 1 ] && grep -qF "set TQ_DRIVE_D" "$work/none.txt" ||
  fail "without the map D: was found (exit $status): $(cat "$work/none.txt")"
[ "$varStatus" -eq 1 ] && grep -qF "TQ_DRIVE_D names $work/nowhere" "$work/var.txt" ||
  fail "TQ_DRIVE_D did not override the map (exit $varStatus): $(cat "$work/var.txt")"

# A malformed map stops every program, naming file and line.
printf 'C: %s\nD %s\n' "$work/dos/c" "$work/dos/d" >"$map"
check_stops() {
  local expected=$1
  shift
  set +e
  (cd "$office" && "$@" </dev/null >"$work/bad.txt" 2>&1)
  local status=$?
  set -e
  [ "$status" -eq "$expected" ] || fail "$* with a malformed map: exit $status, not $expected"
  grep -qF "$map:2: expected a drive letter and a colon" "$work/bad.txt" ||
    fail "$*: the malformed line not named: $(cat "$work/bad.txt")"
}
check_stops 1 "$bin/tqsetup" --print-dosbox
check_stops 1 "$bin/tquill51" COURTS
check_stops 3 "$bin/tqmenu" courts 1
check_stops 1 "$bin/tqtable" check FORMS.DBF
check_stops 1 "$bin/tqdata"
echo "drive map: ok"
