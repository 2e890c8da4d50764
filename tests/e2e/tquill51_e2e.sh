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

source "$(dirname "$0")/tmux_session.sh"

# A stand-in data-entry program that ends with the given code.
child() {
  printf '#!/bin/sh\nexit %s\n' "$1" >"$office/TQDATA.EXE"
  chmod +x "$office/TQDATA.EXE"
}

help_text() {
  cat <<'EOF'
Usage: tquill51 [WORD ...]   (words in any case and order, a blank between)
Without a word it runs tqdata, then rewrites the WordPerfect files of each
database that tqdata changed. Run it in the product directory.

Enter: 'TQUILL51 CONFIGURE'  to set the paths used by Torvanquillet.
Enter: 'TQUILL51 NOCOLOR'    if the normal colors don't look right.
Enter: 'TQUILL51 COURTS'     to rewrite your courts menu for WP.
Enter: 'TQUILL51 CAPTIONS'   to rewrite your captions menu for WP.
Enter: 'TQUILL51 SIGNATURES' to rewrite your signatures menus for WP.
Enter: 'TQUILL51 FORMS'      to rewrite your forms menu & forms report for WP.
                                and optionally check your forms
Enter: 'TQUILL51 ATTORNEY'   to rewrite your pleading start for WP.
Enter: 'TQUILL51 HELP'       for this text (-h, --help, /? too); --version.
Multiple options are ok as long as a space separates each one.
Example: 'tquill51 courts forms' rewrites those menus without running tqdata.

Drive C: is the folder that TQ_DRIVE_C names (TQ_DRIVE_D for D:, and so on),
or a line 'C: /office/c' in ~/.config/tquill51/drives or /etc/tquill51/drives.
Without any, C: is found from the current directory when that is the product
directory: C:\TQUILL\ run in /office/c/TQUILL makes C: the folder /office/c.
Exit status: 0 when every rewrite was done; 2 when a word is no option; 1 when
a database or form is missing, a file, hook or Tquill.CFG could not be written,
a drive has no folder or there is no configuration.
EOF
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
    expected=$(help_text | sed 's/ *$//')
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

  account_to_file)
    # From a terminal, standard output sent to a file: the account is lines
    # ended by LF, as in a log, not the screen's CR LF run together.
    configuration
    "$prefix/bin/tqtable" create "$office" >/dev/null
    start sh -c "'$program' COURTS >'$work/account.txt'"
    wait_exit 0
    account=$(cat "$work/account.txt")
    grep -q $'\r' "$work/account.txt" && fail "CR in the account: $(od -c "$work/account.txt")"
    [ -z "$(tail -c 1 "$work/account.txt")" ] || fail "the account's last line has no end"
    [ "$(sed -n 1p <<<"$account")" = "Do not disturb.  Files in use ..." ] ||
      fail "first line: $account"
    [[ "$(sed -n 2p <<<"$account")" == "COURTS.DBF: the courts menu rewritten, "*" written" ]] ||
      fail "second line: $account"
    # The first run makes every file: the last line says they are new.
    [[ "$(sed -n 3p <<<"$account")" == *" files are new: "*"RESCAN"* ]] ||
      fail "third line: $account"
    [ "$(wc -l <"$work/account.txt")" -eq 3 ] || fail "not three lines: $account"
    ;;

  wrong_folder)
    # Nothing of an office here: the box says so and points to C:\TQUILL\;
    # nothing is written, not even on a terminal.
    configuration
    mkdir -p "$work/elsewhere"
    office_saved=$office
    office="$work/elsewhere"
    start "$program"
    wait_for "Press F7 or ESC"
    # The box's rows as one text: it breaks its lines at blanks.
    got=$(screen | sed 's/^ *//; s/ *$//' | tr '\n' ' ')
    [[ "$got" == *"$office (on no DOS drive) is no product directory"* ]] ||
      fail "the folder is not named: $got"
    [[ "$got" == *"is $office_saved: run tquill51 there."* ]] ||
      fail "no pointer to the product directory: $got"
    tmx send-keys -t run Escape
    wait_exit 1
    [ -z "$(ls -A "$work/elsewhere")" ] || fail "written there: $(ls -A "$work/elsewhere")"
    ;;

  readonly_configuration)
    # A read-only Tquill.CFG is read; CONFIGURE's save of it fails in words
    # and the run ends with 1.
    child 0
    configuration
    chmod a-w "$office/Tquill.CFG"
    before=$(od -An -tx1 "$office/Tquill.CFG")
    start "$program" configure
    wait_for "Complete path for all directories."
    tmx send-keys -t run F7
    wait_for "could not be saved"
    got=$(screen)
    for piece in "Tquill.CFG could not be saved in" "$office:" "permission denied"; do
      [[ "$got" == *"$piece"* ]] || fail "the box does not say which file and why: $got"
    done
    tmx send-keys -t run Escape
    wait_exit 1
    [ "$(od -An -tx1 "$office/Tquill.CFG")" = "$before" ] || fail "Tquill.CFG changed"
    chmod u+w "$office/Tquill.CFG"
    ;;

  child_error)
    child 1
    configuration
    start "$program"
    wait_for "Error trying to run tqdata.exe. Error No. 1"
    tmx send-keys -t run Escape
    wait_exit 1  # the data-entry program did not run as asked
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
    wait_exit 1  # the data-entry program did not run as asked
    ;;

  missing_form)
    configuration
    cp "$prefix/share/tquill51/Report.FMT" "$office/"
    # FORMS.DBF: one record naming a form that exists nowhere.
    "$prefix/bin/tqtable" create "$office" >/dev/null
    printf 'form_num,fmenu_desc,file_name,need_sig\n1,Gone form,GONE.WP,P\n' |
      "$prefix/bin/tqtable" import "$office/FORMS.DBF" 2>/dev/null
    # No SIGS.DBF: the signature menus cannot be rewritten.
    rm "$office/SIGS.DBF"
    start "$program" forms signatures
    wait_for "Cannot find your form : GONE.WP"
    tmx send-keys -t run Escape
    wait_exit 1
    # The account stays on the terminal: the form not found, the database
    # missing.
    wait_for "SIGS.DBF not found in $office (C:\\TQUILL\\):"
    got=$(screen)
    [[ "$got" == *"FORMS.DBF: the forms menu and report rewritten, 5 files written; 1 form not"* ]] ||
      fail "no account of the forms: $got"
    [[ "$got" == *"found: GONE.WP"* ]] || fail "the form not found is not named: $got"
    report=$(host_file "$office" TqForms.RPT)
    [ -n "$report" ] || fail "no forms report"
    grep -q "GONE.WP" "$report" || fail "the report does not list GONE.WP"
    [ -n "$(host_file "$office" Gt-FRMPg.WPM)" ] || fail "no page-finder macro"
    ;;


  nocolor)
    # A data-entry program that notes what it was given and fails, so the
    # error box (frame 70h, text 09h) shows.
    printf '#!/bin/sh\necho "[$NO_COLOR]" >"%s"\nexit 1\n' "$work/child-env" >"$office/TQDATA.EXE"
    chmod +x "$office/TQDATA.EXE"
    configuration
    start "$program" nocolor
    wait_for "Error trying to run tqdata.exe. Error No. 1"
    # Monochrome: reverse, underline and bold, never a colour.
    tmx capture-pane -p -e -t run >"$work/capture"
    /usr/bin/python3 - "$work/capture" <<'PY' || fail "the screen is not monochrome"
import re, sys
seen = set()
for params in re.findall(r'\x1b\[([0-9;]*)m', open(sys.argv[1], encoding='utf-8').read()):
    for p in (params or '0').split(';'):
        seen.add(int(p or 0))
colours = {p for p in seen if 30 <= p <= 38 or 40 <= p <= 48 or 90 <= p <= 107}
if colours or not {4, 7} <= seen:
    print('SGR parameters seen:', sorted(seen))
    sys.exit(1)
PY
    tmx send-keys -t run Escape
    wait_exit 1  # the data-entry program did not run as asked
    [ "$(cat "$work/child-env")" = "[1]" ] || fail "the child saw NO_COLOR=$(cat "$work/child-env")"
    ;;

  tqdata_forms)
    # The real data-entry program: isolate, edit a form in the browse, quit;
    # the front end then rewrites the forms menu and the forms report.
    configuration
    cp "$prefix/share/tquill51/Report.FMT" "$office/"
    "$prefix/bin/tqtable" create "$office" >/dev/null
    printf 'FORM_NUM,FMENU_DESC,FILE_NAME,NEED_SIG\n%s\n%s\n%s\n' \
      '1,Complaint,COMPLNT.WP,N' '12.5,Motion,MOTION.WP,N' '20,Interrogatories,INTERR.WP,N' |
      "$prefix/bin/tqtable" import "$office/FORMS.DBF" >/dev/null
    for name in COMPLNT.WP MOTION.WP INTERR.WP; do printf 'form' >"$work/c/FORMS/$name"; done
    # Stamps well before the run, so that the change is seen at any clock resolution.
    touch -d '2020-01-01 10:00' "$office"/*.DBF "$office"/*.NDX
    start "$program"
    wait_for "Enter Data"
    tmx send-keys -t run 4
    wait_for "Forms Database"
    tmx send-keys -t run 3
    wait_for "BROWSE:"
    tmx send-keys -t run I
    wait_for "Enter FIELD #"
    tmx send-keys -t run 3
    wait_for "Enter OPERATOR #"
    tmx send-keys -t run 3
    wait_for "Enter VALUE to compare"
    tmx send-keys -t run -l 10
    tmx send-keys -t run Enter
    wait_for "Enter CONNECTOR #"
    tmx send-keys -t run 0
    wait_for "BROWSE:"
    listed=$(screen)
    [[ "$listed" == *"Motion"* && "$listed" == *"Interrogatories"* ]] || fail "isolated list"
    [[ "$listed" != *"Complaint"* ]] || fail "form 1.000 listed after isolating > 10"
    tmx send-keys -t run E
    wait_for "EDIT/VIEW"
    tmx send-keys -t run E
    wait_for "Press {Ctrl-W} to Exit"
    tmx send-keys -t run C-y
    tmx send-keys -t run -l 'Motion to compel'
    tmx send-keys -t run C-w
    wait_for "EDIT/VIEW"
    tmx send-keys -t run F
    wait_for "BROWSE:"
    [[ "$(screen)" == *"Motion to compel"* ]] || fail "the browse does not show the change"
    tmx send-keys -t run F
    wait_for "Forms Database"
    tmx send-keys -t run 0
    wait_for "Enter Data"
    tmx send-keys -t run 0
    wait_exit 0
    report=$(host_file "$office" TqForms.RPT)
    [ -n "$report" ] || fail "no forms report"
    wpd2text "$report" | grep -q "Motion to compel" || fail "the report lacks the change"
    # The menu page's text is in two-byte characters.
    tr -d '\000' <"$(host_file "$office" -FRM1.WPM)" | grep -qa "Motion to compel" ||
      fail "the forms menu page lacks the change"
    ;;

  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "ok: $case_name"
