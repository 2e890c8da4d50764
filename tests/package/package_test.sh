#!/usr/bin/env bash
# Makes the .deb of this build with cpack, unpacks it with dpkg-deb -x into
# a private root and sets up an office with the tqsetup found there: the
# templates and product macros must come from the root's /usr/share/tquill51.
# Then lintian must find nothing to warn of, nor an error.
#
#   package_test.sh CPACK CPACK_CONFIG
set -euo pipefail
cpack=$1
config=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cpack" --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(tail -n 20 "$work/cpack.log")"
debs=("$work"/out/tquill51_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single tquill51 .deb: ${debs[*]}"
deb=${debs[0]}

root="$work/root"
dpkg-deb -x "$deb" "$root"
for program in tquill51 tqdata tqtable tqsetup tqmenu wpmasm; do
  [ -x "$root/usr/bin/$program" ] || fail "the package holds no /usr/bin/$program"
done
shared="$root/usr/share/tquill51"
for file in Plead51.FMT Report.FMT TqMenu.WPM "-Lin8&11.WPM"; do
  [ -f "$shared/$file" ] || fail "the package holds no /usr/share/tquill51/$file"
done
for program in tquill51 tqdata tqtable tqsetup tqmenu wpmasm; do
  page="$root/usr/share/man/man1/$program.1.gz"
  [ -f "$page" ] || fail "the package holds no manual page of $program"
  MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME" || fail "$program.1.gz does not render"
done
[ -f "$root/usr/share/doc/tquill51/copyright" ] || fail "no copyright file"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no shared-library dependencies declared"

# The unpacked tqsetup installs the unpacked shared files, byte for byte.
export TQ_DRIVE_C="$work/c"
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/c"
"$root/usr/bin/tqsetup" "$work/c/TQUILL" >"$work/setup.txt" 2>&1 ||
  fail "tqsetup from the package: $(cat "$work/setup.txt")"
for file in Plead51.FMT Report.FMT TqMenu.WPM "-Lin8&11.WPM"; do
  cmp -s "$shared/$file" "$work/c/TQUILL/$file" || fail "$file not installed from $shared"
done
# And it looks there, not in the build: without them it names that folder.
mv "$shared" "$work/moved"
if "$root/usr/bin/tqsetup" "$work/c/OTHER" >"$work/again.txt" 2>&1; then
  fail "tqsetup succeeded without its shared files"
fi
grep -qF "$shared" "$work/again.txt" || fail "tqsetup did not name $shared: $(cat "$work/again.txt")"
mv "$work/moved" "$shared"

# The menu preview of the unpacked package plays the installed TqMenu.
(cd "$work/c/TQUILL" && "$root/usr/bin/tquill51" COURTS </dev/null >/dev/null 2>&1) ||
  fail "tquill51 COURTS from the package"
set +e
(cd "$work/c/TQUILL" && "$root/usr/bin/tqmenu" courts "" >"$work/menu.txt" 2>&1)
status=$?
set -e
[ "$status" -eq 1 ] || fail "tqmenu courts with Enter alone exited $status: $(cat "$work/menu.txt")"

lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1 || fail "lintian: $(cat "$work/lintian.txt")"
cat "$work/lintian.txt"
echo "package $(basename "$deb"): ok"
