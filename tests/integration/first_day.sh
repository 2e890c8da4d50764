#!/usr/bin/env bash
# The installed programs as a new office meets them, without a terminal:
#   words     every program x --version, -h and a word that is no option;
#   wrong     tquill51 in a folder that is no product directory;
#   readonly  an office whose Tquill.CFG and forms are read-only.
# Usage: first_day.sh CASE, with TQ_PREFIX naming the install prefix.
set -euo pipefail
case_name=${1:?case}
bin="${TQ_PREFIX:?TQ_PREFIX names the install prefix}/bin"
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
unset TQ_DRIVE_C TQ_DRIVE_D

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Runs a program in its own session (no controlling terminal), noting
# standard output, standard error and the status.
run() {
  local dir=$1
  shift
  set +e
  (cd "$dir" && setsid "$@" </dev/null >"$work/out" 2>"$work/err")
  status=$?
  set -e
}

version=$(sed -n 's/^project(tquill VERSION \([0-9.]*\) .*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
[ -n "$version" ] || fail "no project version in CMakeLists.txt"

case "$case_name" in
  words)
    mkdir -p "$work/empty"
    # program | a word that is no option
    while read -r program word; do
      run "$work/empty" "$bin/$program" --version
      [ "$status" -eq 0 ] || fail "$program --version: status $status"
      [ "$(cat "$work/out")" = "$program $version" ] ||
        fail "$program --version printed: $(cat "$work/out")"
      [ "$(wc -l <"$work/out")" -eq 1 ] || fail "$program --version: not one ended line"

      run "$work/empty" "$bin/$program" -h
      [ "$status" -eq 0 ] || fail "$program -h: status $status"
      grep -qi "^usage: $program" "$work/out" || fail "$program -h: no usage line"
      [ -z "$(tail -c 1 "$work/out")" ] || fail "$program -h: no final newline"
      awk 'length > 80 { exit 1 }' "$work/out" || fail "$program -h: a line wider than 80"

      run "$work/empty" "$bin/$program" "$word"
      [ "$status" -eq 2 ] || fail "$program $word: status $status, expected 2"
      grep -qiF -- "$word is no option" "$work/err" || fail "$program $word: $(cat "$work/err")"
      grep -qF -- "--version" "$work/err" || fail "$program $word lists no options"
      [ -z "$(ls -A "$work/empty")" ] || fail "$program $word wrote: $(ls -A "$work/empty")"
    done <<'EOF'
tquill51 SIGNATURE
tqdata --frob
tqtable --frob
tqsetup --frob
tqmenu --frob
wpmasm --frob
EOF
    # After a command, too: a word with a dash is no file's name.
    run "$work/empty" "$bin/tqtable" check COURTS.DBF --frob
    [ "$status" -eq 2 ] && grep -qF -- "--frob is no option" "$work/err" ||
      fail "tqtable check COURTS.DBF --frob: status $status: $(cat "$work/err")"
    # A misspelt word among right ones still runs nothing.
    run "$work/empty" "$bin/tquill51" COURTS SIGNATURE
    [ "$status" -eq 2 ] && grep -qF "SIGNATURE is no option" "$work/err" ||
      fail "COURTS SIGNATURE: status $status: $(cat "$work/err")"
    ;;

  wrong)
    export TQ_DRIVE_C="$work/c"
    mkdir -p "$work/c" "$work/elsewhere"
    "$bin/tqsetup" "$work/c/TQUILL" >/dev/null
    run "$work/elsewhere" "$bin/tquill51" COURTS
    [ "$status" -eq 1 ] || fail "status $status in a folder that is no product directory"
    grep -qF "$work/elsewhere (on no DOS drive) is no product directory" "$work/err" ||
      fail "the folder is not named: $(cat "$work/err")"
    grep -qF "The product directory C:\\TQUILL\\ is $work/c/TQUILL: run tquill51 there." \
      "$work/err" || fail "no pointer to the product directory: $(cat "$work/err")"
    [ -z "$(ls -A "$work/elsewhere")" ] || fail "written there: $(ls -A "$work/elsewhere")"
    # On drive C: but not the product directory: its DOS path is named too.
    mkdir -p "$work/c/OTHER"
    run "$work/c/OTHER" "$bin/tquill51"
    grep -qF "$work/c/OTHER (C:\\OTHER\\) is no product directory" "$work/err" ||
      fail "the DOS path is not named: $(cat "$work/err")"
    [ -z "$(ls -A "$work/c/OTHER")" ] || fail "written there: $(ls -A "$work/c/OTHER")"
    # In the product directory a database not found is named with the folder.
    rm "$work/c/TQUILL/COURTS.DBF"
    run "$work/c/TQUILL" "$bin/tquill51" COURTS
    [ "$status" -eq 1 ] || fail "status $status with COURTS.DBF missing"
    grep -qF "COURTS.DBF not found in $work/c/TQUILL (C:\\TQUILL\\)" "$work/out" ||
      fail "the missing database's folder: $(cat "$work/out")"
    ! ls -A "$work/c/TQUILL" | grep -qi "COURTS.DBF.lck" || fail "a lock file for a missing table"
    ;;

  readonly)
    export TQ_DRIVE_C="$work/c"
    mkdir -p "$work/c/FORMS"
    product="$work/c/TQUILL"
    "$bin/tqsetup" "$product" >/dev/null
    printf 'fmenu_desc,form_num,file_name,need_sig\nA will,1,WILL.WP,P\n' |
      "$bin/tqtable" import "$product/FORMS.DBF" >/dev/null 2>&1
    # A WordPerfect 5.1 document that needs the pleading signature hook.
    printf '\377WPC\020\000\000\000\001\012\000\001\000\000\000\000A will.' >"$work/c/FORMS/WILL.WP"
    before=$(od -An -tx1 "$work/c/FORMS/WILL.WP")
    chmod a-w "$product/Tquill.CFG" "$work/c/FORMS/WILL.WP"
    # The read-only configuration is read: no path screen is needed.
    run "$product" "$bin/tquill51" FORMS
    [ "$status" -eq 1 ] || fail "status $status with a form that cannot take its hook"
    grep -qF 'signature hook not added: C:\FORMS\WILL.WP (permission denied)' "$work/out" ||
      fail "the account does not name the form: $(cat "$work/out")"
    grep -qF 'C:\FORMS\WILL.WP (permission denied)' "$work/err" ||
      fail "standard error does not name the form: $(cat "$work/err")"
    grep -qF "path screen" "$work/err" && fail "Tquill.CFG taken for missing: $(cat "$work/err")"
    [ "$(od -An -tx1 "$work/c/FORMS/WILL.WP")" = "$before" ] || fail "the read-only form changed"
    # Once the form can be written, the same run is done.
    chmod u+w "$work/c/FORMS/WILL.WP"
    run "$product" "$bin/tquill51" FORMS
    [ "$status" -eq 0 ] || fail "status $status once the form is writable: $(cat "$work/err")"
    grep -qF "1 signature hook added" "$work/out" || fail "no hook added: $(cat "$work/out")"
    ;;

  *)
    fail "no case $case_name"
    ;;
esac
echo "first_day $case_name: passed"
