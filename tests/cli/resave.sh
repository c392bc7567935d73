#!/usr/bin/env bash
# tolvane-cli resave: a workbook saved again loads again; bad input gives one line on stderr
# and a non-zero exit code; the output file is not created on failure.
set -u
cli="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
corpus="$(cd "$(dirname "$0")/.." && pwd)/data/corpus"

printf 'not a workbook' > "$tmp/bad.xlsx"
"$cli" resave "$tmp/bad.xlsx" "$tmp/out.xlsx" 2>"$tmp/err"; rc=$?
[ "$rc" -ne 0 ] || { echo "bad input gave exit code 0"; exit 1; }
[ "$(wc -l < "$tmp/err")" -eq 1 ] || { echo "expected one error line, got: $(cat "$tmp/err")"; exit 1; }
[ ! -e "$tmp/out.xlsx" ] || { echo "output written for bad input"; exit 1; }

"$cli" resave "$tmp/missing.xlsx" "$tmp/out.xlsx" 2>/dev/null && { echo "missing input accepted"; exit 1; }
"$cli" resave "$tmp/bad.xlsx" 2>/dev/null && { echo "missing argument accepted"; exit 1; }

[ -d "$corpus/xlsx" ] || { echo "corpus not found: $corpus"; exit 1; }
{
  src="$corpus/xlsx/eec_fracture_merged.xlsx"
  "$cli" resave "$src" "$tmp/once.xlsx" || { echo "resave failed"; exit 1; }
  "$cli" resave "$tmp/once.xlsx" "$tmp/twice.xlsx" || { echo "resave of our own output failed"; exit 1; }
  unzip -p "$tmp/once.xlsx" xl/worksheets/sheet1.xml > "$tmp/a.xml" 2>/dev/null
  unzip -p "$tmp/twice.xlsx" xl/worksheets/sheet1.xml > "$tmp/b.xml" 2>/dev/null
  [ -s "$tmp/a.xml" ] || { echo "no sheet1 in output"; exit 1; }
  cmp -s "$tmp/a.xml" "$tmp/b.xml" || { echo "a second resave changed the sheet"; exit 1; }
  grep -q "<mergeCell " "$tmp/a.xml" || { echo "merges lost"; exit 1; }
}
exit 0
