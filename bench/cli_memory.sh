#!/usr/bin/env bash
# Peak memory and time of whole tolvane-cli processes on large inputs: records and cells of a
# sheet part that inflates to 1 GB (whole and with a damaged checksum), records and resave of
# the 110,000-row benchmark workbook, and docx-tree of a document with 1,000 unused entries of
# 1 MB of zeros. Peak memory is the maximum resident size that /usr/bin/time -v reports; time
# is the best wall time of RUNS runs (5 by default; the machine may be shared).
#
#   bench/cli_memory.sh BUILD_DIR [OTHER_CLI...]
#
# BUILD_DIR is a tree built with -DTOLVANE_BENCH=ON (its bench_xlsx_roundtrip writes the
# 110,000-row workbook); each OTHER_CLI (e.g. the tolvane-cli of an earlier commit) is measured
# beside BUILD_DIR's tolvane-cli. Inputs go to ${TOLVANE_BENCH_INPUTS:-/tmp/tolvane-cli-bench}.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: bench/cli_memory.sh BUILD_DIR [OTHER_CLI...]}" && pwd)
shift
runs=${RUNS:-5}
inputs=${TOLVANE_BENCH_INPUTS:-/tmp/tolvane-cli-bench}
mkdir -p "$inputs"
python3 "$root/bench/make_cli_inputs.py" "$inputs"
if [ ! -f "$inputs/rows-110000.xlsx" ]; then
  TOLVANE_BENCH_DUMP="$inputs/rows-110000.xlsx" "$build/bench/bench_xlsx_roundtrip" \
    --benchmark_filter='BM_Load/' --benchmark_min_time=0.01 >/dev/null
fi

# measure CLI ARGS...: prints "peak MB  best wall s  exit status"
measure() {
  local best="" peak=0 status=0 log
  log=$(mktemp)
  for _ in $(seq "$runs"); do
    /usr/bin/time -v -o "$log" "$@" >/dev/null 2>&1 || status=$?
    local kb wall
    kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$log" | awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }')
    [ "$kb" -gt "$peak" ] && peak=$kb
    if [ -z "$best" ] || awk "BEGIN { exit !($wall < $best) }"; then best=$wall; fi
  done
  rm -f "$log"
  printf '%8.1f MB %8.2f s   exit %s' "$(awk "BEGIN { print $peak / 1024 }")" "$best" "$status"
}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for cli in "$build/tolvane-cli" "$@"; do
  echo "== $cli"
  printf '%-34s %s\n' "records huge-sheet" "$(measure "$cli" records "$inputs/huge-sheet.xlsx")"
  printf '%-34s %s\n' "cells huge-sheet" "$(measure "$cli" cells "$inputs/huge-sheet.xlsx")"
  printf '%-34s %s\n' "records huge-sheet-damaged" "$(measure "$cli" records "$inputs/huge-sheet-damaged.xlsx")"
  printf '%-34s %s\n' "cells huge-sheet-damaged" "$(measure "$cli" cells "$inputs/huge-sheet-damaged.xlsx")"
  printf '%-34s %s\n' "records rows-110000" "$(measure "$cli" records "$inputs/rows-110000.xlsx")"
  printf '%-34s %s\n' "resave rows-110000" "$(measure "$cli" resave "$inputs/rows-110000.xlsx" "$out/resaved.xlsx")"
  printf '%-34s %s\n' "docx-tree unused-entries" "$(measure "$cli" docx-tree "$inputs/unused-entries.docx")"
done
