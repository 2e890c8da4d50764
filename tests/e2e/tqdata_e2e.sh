#!/usr/bin/env bash
# End-to-end cases of the installed tqdata in tmux, alone and started by
# tquill51. Usage: tqdata_e2e.sh CASE, with TQ_PREFIX naming the install prefix.
set -euo pipefail

case_name=${1:?case}
prefix=${TQ_PREFIX:?TQ_PREFIX names the install prefix}
tqdata="$prefix/bin/tqdata"
tquill51="$prefix/bin/tquill51"
for p in "$tqdata" "$tquill51" "$prefix/bin/tqtable"; do
  [ -x "$p" ] || { echo "$p is not installed (run cmake --install first)" >&2; exit 1; }
done

# A case that mounts a small file system runs in a mount namespace of its
# own, so that the machine's mounts are never touched.
if [ "$case_name" = finish_on_full_disk ] && [ -z "${TQ_E2E_PRIVATE:-}" ]; then
  unshare -m --propagation private true 2>/dev/null || { echo "no private mounts here" >&2; exit 77; }
  TQ_E2E_PRIVATE=1 exec unshare -m --propagation private bash "$0" "$@"
fi

source "$(dirname "$0")/tmux_session.sh"

# The five empty databases with their indexes.
"$prefix/bin/tqtable" create "$office" >/dev/null

# Types text literally into the program.
type_text() { tmx send-keys -t run -l "$1"; }
key() { tmx send-keys -t run "$@"; }

case "$case_name" in
  help)
    "$tqdata" --help >"$work/help.txt" </dev/null
    grep -q "Esc .*cancel" "$work/help.txt" || fail "the help does not say what Esc does"
    if "$tqdata" --bogus >/dev/null 2>"$work/err.txt"; then fail "an unknown argument was taken"; fi
    grep -q -- "--bogus is no option" "$work/err.txt" || fail "no message for an unknown argument"
    ;;

  add_court_through_front_end)
    configuration
    start "$tquill51"
    wait_for "YOUR CHOICE"
    key 2
    wait_for "Courts Database"
    key 1
    wait_for "Press {Ctrl-W} to Exit"
    type_text "Federal Court"
    key Enter
    type_text "united states district court"
    key C-w
    wait_for "ADD RECORD:"
    key F
    wait_for "Courts Database"
    key 0
    wait_for "Enter Data"
    key 0
    wait_exit 0
    expect_sane_terminal
    # The account of the run stays on the terminal after the program ends.
    wait_for "COURTS.DBF: the courts menu rewritten, 5 files written"
    court=$(host_file "$office" -CRT1.PF)
    [ -n "$court" ] || fail "no court primary file after the rewrite"
    wpd2text "$court" | grep -q "UNITED STATES DISTRICT COURT" || fail "the court's lines are not in -CRT1.PF"
    # Macro text is one 16-bit word per character.
    /usr/bin/python3 - "$office" <<'PY' || fail "the court is on no menu page"
import pathlib, sys
word = "Federal Court".encode("utf-16-le")
pages = [p for p in pathlib.Path(sys.argv[1]).iterdir() if p.suffix.upper() == ".WPM"]
sys.exit(0 if any(word in p.read_bytes() for p in pages) else 1)
PY
    ;;

  ctrl_c_pages_down)
    /usr/bin/python3 - "$office/CAPTIONS.DBF" <<'PY' || fail "could not add a caption"
import sys
import dbf
t = dbf.Table(sys.argv[1])
t.open(mode=dbf.READ_WRITE)
t.append({"bmenu_desc": "Smith v. Jones", "bline1": "JOHN SMITH,"})
t.close()
PY
    rm -f "$office/CAPTIONS.NDX"
    start "$tqdata"
    wait_for "YOUR CHOICE"
    key 3
    wait_for "Captions Database"
    key 2
    wait_for "SCREEN ONE OF TWO"
    key C-c
    wait_for "Screen 2"
    key C-r
    wait_for "SCREEN ONE OF TWO"
    key F
    wait_for "Captions Database"
    key 0
    wait_for "Enter Data"
    key q
    wait_exit 0
    expect_sane_terminal
    ;;

  finish_on_full_disk)
    # The office on a small tmpfs holding ten courts: COURTS.DBF fills its
    # first page, so the two courts typed need a page that is not there,
    # while COURTS$.DBF, made anew in the page of the one tqtable create made,
    # has room.
    mount -t tmpfs -o size=256k tq-e2e "$office" || exit 77
    "$prefix/bin/tqtable" create "$office" >/dev/null
    rows="cmenu_desc"
    for i in 0 1 2 3 4 5 6 7 8 9; do rows+=$'\n'"Court 10$i"; done
    printf '%s\n' "$rows" | "$prefix/bin/tqtable" import "$office/COURTS.DBF" 2>/dev/null
    free=$(stat -f -c '%a' "$office")
    block=$(stat -f -c '%S' "$office")
    head -c $((free * block)) /dev/zero >"$office/FILLER" 2>/dev/null || true
    [ "$(stat -f -c '%a' "$office")" = 0 ] || fail "the file system is not full"
    start "$tqdata"
    wait_for "YOUR CHOICE"
    key 2
    wait_for "Courts Database"
    key 1
    wait_for "Press {Ctrl-W} to Exit"
    type_text "Appeals"
    key C-w
    wait_for "ADD RECORD:"
    key A
    wait_for "Press {Ctrl-W} to Exit"
    type_text "Zoning Board"
    key C-w
    wait_for "ADD RECORD:"
    key F
    wait_for "Press any key to continue."
    screen | grep -q "the 2 records typed stay in" || fail "the kept records are not told of"
    key Space
    wait_for "Courts Database"
    key 0
    wait_for "Enter Data"
    # Room again: N keeps them, Y adds them.
    rm "$office/FILLER"
    key 2
    wait_for "2 records typed earlier could not be added. Add them now? (y/n)"
    key N
    wait_for "Courts Database"
    key 0
    wait_for "Enter Data"
    [ -n "$(host_file "$office" 'COURTS$.DBF')" ] || fail "N did not keep the typed records"
    key 2
    wait_for "2 records typed earlier could not be added."
    key Y
    wait_for "Courts Database"
    key 0
    wait_for "Enter Data"
    key q
    wait_exit 0
    dump=$("$prefix/bin/tqtable" dump "$office/COURTS.DBF")
    grep -q '^,Appeals,' <<<"$dump" || fail "Appeals was not added"
    grep -q '^,Zoning Board,' <<<"$dump" || fail "Zoning Board was not added"
    [ "$(grep -c '^,' <<<"$dump")" = 12 ] || fail "not 12 courts: $dump"
    [ -z "$(host_file "$office" 'COURTS$.DBF')" ] || fail "the temporary file stayed after the append"
    "$prefix/bin/tqtable" check "$office/COURTS.DBF" "$office/COURTS.NDX" >/dev/null ||
      fail "the table or its index is not sound"
    tmx kill-server
    umount -l "$office"  # its pane may still stand in the office a moment
    ;;

  typed_characters)
    # Typed text outside CP437: punctuation as its neighbour, any other
    # character refused with a word; a mouse report is no text at all.
    start "$tqdata"
    wait_for "YOUR CHOICE"
    key 2
    wait_for "Courts Database"
    key 1
    wait_for "Press {Ctrl-W} to Exit"
    type_text "MONTRÉAL – ÉTÉ"
    key -H 1b 5b 4d 20 21 21
    type_text "中"
    wait_for "Character not available in DOS"
    type_text "…"
    wait_for "MONTRÉAL - ÉTÉ..."
    key C-w
    wait_for "ADD RECORD:"
    key F
    wait_for "Courts Database"
    key 0
    wait_for "Enter Data"
    key q
    wait_exit 0
    /usr/bin/python3 - "$(host_file "$office" COURTS.DBF)" <<'PY' || fail "the court is not stored in CP437 as typed"
import sys
data = open(sys.argv[1], "rb").read()
sys.exit(0 if b"MONTR\x90AL - \x90T\x90...  " in data and b"!!" not in data else 1)
PY
    ;;

  sigterm_restores)
    start "$tqdata"
    wait_for "YOUR CHOICE"
    # The program is the child of the pane's small shell.
    pid=$(pgrep -P "$(tmx display -p -t run '#{pane_pid}')" || true)
    [ -n "$pid" ] || fail "tqdata is not running"
    kill -TERM "$pid"
    wait_exit 143
    expect_sane_terminal
    ;;

  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "ok: $case_name"
