#!/usr/bin/env bash
# How long tquill51 takes to refuse a COURTS.DBF of four courts run on with
# zeros to 2 GB (a sparse file), against `tqtable check` of the same file:
# whole processes, the median of RUNS runs each, as a ratio. The same pair
# over the four courts alone gives the ratio of a run that rewrites the menu.
# Both ratios are printed; nothing is timed against a fixed figure.
#
#   sparse_refusal.sh PREFIX [RUNS]     PREFIX holds bin/tquill51, bin/tqtable
set -euo pipefail
bin=$(realpath "${1:?usage: sparse_refusal.sh PREFIX [RUNS]}/bin")
runs=${2:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TQ_DRIVE_C="$work/c"
export XDG_CONFIG_HOME="$work/config"
product="$work/c/TQUILL"
mkdir -p "$work/c"
"$bin/tqsetup" "$product" >/dev/null
{
  echo 'cmenu_desc,c_line1'
  printf '%s\n' 'Superior,SUPERIOR' 'District,DISTRICT' 'Appeals,APPEALS' 'Tax,TAX'
} | "$bin/tqtable" import "$product/COURTS.DBF" 2>/dev/null

# The median wall time of a command, in seconds, over the runs.
median() {
  local times=() i start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s.%N)
    (cd "$product" && "$@" </dev/null >/dev/null 2>&1) || true
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p"
}

report() {
  local what=$1 front check
  front=$(median "$bin/tquill51" COURTS)
  check=$(median "$bin/tqtable" check COURTS.DBF)
  printf '%-34s tquill51 COURTS / tqtable check = %.2f\n' "$what" "$(echo "$front / $check" | bc -l)"
}

report "four courts:"
truncate -s 2G "$product/COURTS.DBF"
(cd "$product" && "$bin/tquill51" COURTS </dev/null >"$work/account" 2>&1) && status=0 || status=$?
files=$(find "$product" -name '-CRT*.PF' | wc -l)
echo "sparse 2 GB: exit $status, $files court files in place; $(grep -F COURTS.DBF "$work/account")"
report "four courts, zeros to 2 GB:"
