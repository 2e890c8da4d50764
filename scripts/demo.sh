#!/usr/bin/env bash
# Builds and installs the programs into a private prefix, prepares a demo
# office in ./demo-office (its own drive C: with C:\TQUILL\, the product
# directory, and two form folders), runs tquill51 there with every database
# option and lists what it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/install-packages.sh

build="$root/build-demo"
prefix="$build/prefix"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$build"
cmake --install "$build" >/dev/null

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
TQ_DRIVE_C="$driveC" "$prefix/bin/tqsetup" "$product"
for pair in ATTORNEY.DBF:attorney COURTS.DBF:courts CAPTIONS.DBF:captions \
  FORMS.DBF:forms SIGS.DBF:sigs; do
  "$prefix/bin/tqtable" import "$product/${pair%%:*}" <"$root/demo/data/${pair#*:}.csv"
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
  ATTORNEY)

echo
echo "Files written by tquill51:"
(cd "$driveC" && find . -type f -newer "$marker" | sed 's|^\./|C:\\|; s|/|\\|g' | sort)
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
echo "Start tqdata or 'tquill51' itself from $product with TQ_DRIVE_C=$driveC to try more;"
echo "'tqmenu courts' (or captions, forms, pleading, letter) there shows a menu as WordPerfect will."
