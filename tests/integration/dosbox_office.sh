#!/usr/bin/env bash
# Debian's DOSBox, headless, on an office after tqsetup and tquill51's
# rewrites: every file that the launchers and menus open is reached by its DOS
# name from inside DOSBox, and holds the host's bytes. The second set-up and
# rewrite run while DOSBox is up, since that is how an office works (DOSBox
# keeps listings of the folders it has read, and files made beside them must
# still open by name). Needs the programs installed in TQ_PREFIX and dosbox
# (scripts/install-packages.sh). Every wait is bounded.
set -euo pipefail
bin="$TQ_PREFIX/bin"
command -v dosbox >/dev/null || { echo "FAIL: dosbox is not installed (scripts/install-packages.sh)" >&2; exit 1; }
work=$(mktemp -d)
dosbox_pid=""
cleanup() {
  [ -n "$dosbox_pid" ] && kill "$dosbox_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export TQ_DRIVE_C="$work/c" XDG_CONFIG_HOME="$work/config" LANG=C.UTF-8
product="$work/c/TQUILL"
mkdir -p "$work/c/FORMS" "$work/c/WP51" "$work/out" "$work/home"

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/dosbox.log" ] && tail -20 "$work/dosbox.log" >&2
  exit 1
}

# Polls for a file that DOSBox writes, for at most $2 seconds.
wait_for_file() {
  local deadline=$((SECONDS + $2))
  while [ ! -e "$1" ]; do
    ((SECONDS < deadline)) || fail "timed out waiting for $1"
    kill -0 "$dosbox_pid" 2>/dev/null || fail "dosbox ended before $1"
    sleep 0.1
  done
}

import() {  # TABLE, then CSV on standard input
  "$bin/tqtable" import "$product/$1" >/dev/null 2>&1 || fail "tqtable import $1"
}

rewrite() {
  (cd "$product" && "$bin/tquill51" "$@" </dev/null >/dev/null 2>&1) || fail "tquill51 $*"
}

"$bin/tqsetup" "$product" --wp-macros 'C:\WP51\' --forms 'C:\FORMS\' >/dev/null || fail "tqsetup"
printf 'aline1\nSMITH & JONES\n' | import ATTORNEY.DBF
printf 'cmenu_desc,c_line1\nSuperior Court,SUPERIOR COURT\n' | import COURTS.DBF
printf 'bmenu_desc,bline1\nDoe v. Roe,JOHN DOE\n' | import CAPTIONS.DBF
printf 'form_num,fmenu_desc,file_name,need_sig\n1.000,Answer,ANSWER.WP,N\n' | import FORMS.DBF
printf 'smenu_desc,sig_type,sline1\nSmith,P,J SMITH\nJones,L,A JONES\n' | import SIGS.DBF
printf 'an answer form' >"$work/c/FORMS/ANSWER.WP"
rewrite ATTORNEY COURTS CAPTIONS FORMS SIGNATURES

# The batch lines that copy, by DOS name, what the launchers and menus open:
# the launchers, every macro and merge document of the product directory and
# the form document. Each host file is noted beside its copy's number.
copy_lines() {  # DOS-COMMAND PREFIX MACRO-FOLDER
  local pair dos dir file name n=0
  for pair in "$3" "TQUILL:$product" "FORMS:$work/c/FORMS"; do
    dos=${pair%%:*} dir=${pair#*:}
    for file in "$dir"/*; do
      name=$(basename "$file")
      case "${name^^}" in *.WPM | *.PF | *.WP) ;; *) continue ;; esac
      n=$((n + 1))
      printf '%s C:\\%s\\%s D:\\%s%03d.BIN\r\n' "$1" "$dos" "${name^^}" "$2" "$n"
      printf '%s%03d %s\n' "$2" "$n" "$file" >>"$work/copies.txt"
    done
  done
}

# Compares each copy that copies.txt lists under PREFIX with its host file
# (or the snapshot of it in FOLDER).
compare_copies() {  # PREFIX [FOLDER]
  local copy file reference count=0
  while read -r copy file; do
    [[ "$copy" == "$1"* ]] || continue
    count=$((count + 1))
    [ -f "$work/out/$copy.BIN" ] || fail "DOSBox did not reach $file by its DOS name ($1)"
    reference=$file
    [ -n "${2:-}" ] && reference="$2/$copy"
    cmp -s "$work/out/$copy.BIN" "$reference" || fail "DOSBox read other bytes of $file ($1)"
  done <"$work/copies.txt"
  echo "$count"
}

: >"$work/copies.txt"
copy_lines copy A "WP51:$work/c/WP51" >"$work/c/COPY1.BAT"
mkdir -p "$work/first" "$work/flag"
while read -r copy file; do cp "$file" "$work/first/$copy"; done <"$work/copies.txt"

# DOSBox copies the first round at once, which also has it keep the folders'
# listings; then it waits (on a drive of its own, read afresh each turn) for
# the host's second round, made while it runs, and reaches the new launchers
# by name, then after RESCAN copies everything again.
cat >"$work/dosbox.conf" <<CONF
[sdl]
output=surface
[dosbox]
memsize=4
[cpu]
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$work/c"
mount d "$work/out"
mount e "$work/flag"
call C:\\COPY1.BAT > D:\\COPY1.LOG
echo waiting > D:\\WAITING.FLG
E:
:wait
rescan > NUL
if not exist E:\\READY.FLG goto wait
call E:\\TYPE2.BAT
dir C:\\TQUILL > D:\\NORESCAN.TXT
C:
rescan
dir C:\\TQUILL > D:\\RESCAN.TXT
call E:\\COPY2.BAT > D:\\COPY2.LOG
echo done > D:\\DONE.FLG
exit
CONF
HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout 90 dosbox -conf "$work/dosbox.conf" -noconsole >"$work/dosbox.log" 2>&1 &
dosbox_pid=$!
wait_for_file "$work/out/WAITING.FLG" 30

# The second round, while DOSBox runs: a new macro folder for the launchers,
# a new court (new files beside the kept listing) and the rewrites.
mkdir -p "$work/c/WP51/MACROS"
"$bin/tqsetup" "$product" --wp-macros 'C:\WP51\MACROS\' >/dev/null || fail "tqsetup again"
printf 'cmenu_desc,c_line1\nDistrict Court,DISTRICT COURT\n' | import COURTS.DBF
rewrite COURTS
[ -f "$product/-CRT2.PF" ] || fail "the rewrite made no -CRT2.PF"

# TYPE opens a file by its name as WordPerfect does (COPY and DIR search the
# kept listing instead); it ends at a 1Ah byte, which no launcher holds.
n=0
: >"$work/flag/TYPE2.BAT"
for name in TQPATH ALTC ALTF PSIG LSIG; do
  n=$((n + 1))
  file="$work/c/WP51/MACROS/$name.WPM"
  [ -f "$file" ] || fail "tqsetup wrote no $name.WPM in the new macro folder"
  if LC_ALL=C grep -q $'\x1a' "$file"; then fail "$name.WPM holds 1Ah, which TYPE stops at"; fi
  printf 'type C:\\WP51\\MACROS\\%s.WPM > D:\\T%03d.BIN\r\n' "$name" "$n" >>"$work/flag/TYPE2.BAT"
  printf 'T%03d %s\n' "$n" "$file" >>"$work/copies.txt"
done
copy_lines copy B "WP51\\MACROS:$work/c/WP51/MACROS" >"$work/flag/COPY2.BAT"
: >"$work/flag/READY.FLG"
wait_for_file "$work/out/DONE.FLG" 60
wait "$dosbox_pid" || true
dosbox_pid=""

first=$(compare_copies A "$work/first")
typed=$(compare_copies T)
second=$(compare_copies B)
((first > 25 && second > first)) || fail "only $first and $second files reached"
# What the README tells the office: a file made while DOSBox runs opens by
# name, but DIR shows it only after RESCAN.
grep -q -- "-CRT2" "$work/out/NORESCAN.TXT" && fail "DIR showed -CRT2.PF before RESCAN: the README is out of date"
grep -q -- "-CRT2" "$work/out/RESCAN.TXT" || fail "DIR did not show -CRT2.PF after RESCAN"
echo "ok: DOSBox reached $first files, then $typed new launchers by name and $second files after RESCAN"
