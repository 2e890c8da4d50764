#!/usr/bin/env bash
# Builds and installs the programs into a private prefix, prepares a demo
# office in ./demo-office (its own drive C: with C:\TQUILL\, the product
# directory, and two form folders), runs tquill51 there with every database
# option and lists what it wrote; then, in a terminal, starts tquill51 there
# for the whole loop (the data-entry program, then the rewrites). The build's
# output goes to log files whose names it prints.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build="$root/build-demo"
prefix="$build/prefix"
logs="$build/logs"
mkdir -p "$logs"
source scripts/lib/steps.sh

step packages bash scripts/install-packages.sh
step configure cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix"
step build cmake --build "$build"
step install cmake --install "$build"

office="$root/demo-office"
driveC="$office/c"
product="$driveC/TQUILL"
rm -rf "$office"
mkdir -p "$product"

templates="$prefix/share/tquill51"
g++ -std=c++20 -O1 -I"$root" "$root/demo/make_office.cpp" -o "$build/make_office"

# The demo's form documents and its Tquill.CFG (paths into its own drive C:),
# then the office set-up: the five databases with their indexes, the
# templates and the product macros (it leaves the demo's Tquill.CFG alone);
# then the sample records.
"$build/make_office" "$driveC" "$root/demo/data" "$root/demo/forms" "$templates/Report.FMT" \
  --no-tables
# The demo's drive map stays in the demo office, away from the user's own.
XDG_CONFIG_HOME="$office/config" TQ_DRIVE_C="$driveC" "$prefix/bin/tqsetup" "$product" \
  >"$logs/office.log" 2>&1
# The indexes are kept current as the records go in, so tqdata opens them as
# they stand.
for pair in ATTORNEY.DBF:attorney COURTS.DBF:courts CAPTIONS.DBF:captions \
  FORMS.DBF:forms SIGS.DBF:sigs; do
  table="$product/${pair%%:*}"
  index=()
  [ "${pair%%:*}" = ATTORNEY.DBF ] || index=(--index "${table%.DBF}.NDX")
  "$prefix/bin/tqtable" import "$table" "${index[@]}" <"$root/demo/data/${pair#*:}.csv" \
    >>"$logs/office.log" 2>&1
done
# The data-entry program beside the databases, as the front end expects it.
if [ -x "$prefix/bin/tqdata" ]; then
  ln -sf "$prefix/bin/tqdata" "$product/TQDATA.EXE"
fi

echo "Demo office: $office (drive C: is $driveC)"
echo "Running: tquill51 COURTS CAPTIONS FORMS SIGNATURES ATTORNEY in C:\\TQUILL\\"
marker="$build/demo-started"
touch "$marker"
(cd "$product" && TQ_DRIVE_C="$driveC" "$prefix/bin/tquill51" COURTS CAPTIONS FORMS SIGNATURES \
  ATTORNEY) >"$logs/rewrite.log" 2>&1
(cd "$driveC" && find . -type f -newer "$marker" | sed 's|^\./|C:\\|; s|/|\\|g' | sort) \
  >"$logs/written.txt"
macros=$(grep -ci '\.WPM$' "$logs/written.txt" || true)
primaries=$(grep -ci '\.PF$' "$logs/written.txt" || true)
echo "tquill51 wrote $macros macros, $primaries primary files and the forms report"
echo "  (the list: $logs/written.txt)"
echo
echo "Forms that received the signature hook:"
(cd "$driveC" && for f in FORMS/*.WP FORMS/LETTERS/*.WP; do
  [ "$(tail -c 1 "$f")" = "~" ] && echo "  C:\\${f//\//\\}"
done) || true
if command -v wpd2text >/dev/null; then
  echo
  echo "The forms report (TqForms.RPT) as wpd2text reads it:"
  wpd2text "$(find "$product" -maxdepth 1 -iname TqForms.RPT)" | sed 's/^/  /'
fi
echo
start="cd $product && TQ_DRIVE_C=$driveC $prefix/bin/tquill51"
if [ -t 0 ] && [ -t 1 ]; then
  echo "Starting tquill51 in C:\\TQUILL\\ for the whole loop: choose a database, add or edit"
  echo "records, quit with 0; the WordPerfect files of what changed are then rewritten."
  echo "(Press Enter to start, Ctrl-C to stop here.)"
  read -r _
  (cd "$product" && TQ_DRIVE_C="$driveC" "$prefix/bin/tquill51") || true
  echo "To run it again: $start"
else
  echo "To work in the office, in a terminal: $start"
fi
echo "'tqmenu courts' (or captions, forms, pleading, letter) there shows a menu as WordPerfect will."
