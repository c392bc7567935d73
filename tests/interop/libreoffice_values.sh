#!/usr/bin/env bash
# LibreOffice (headless, every sheet exported as CSV) shows the same values in every corpus
# workbook before and after `tolvane-cli resave`. LibreOffice trusts the cached results of
# files whose generator it knows and recalculates the others, so this also checks that a
# resave keeps the source's extended properties. It takes a quarter of an hour, so it runs only
# when asked for (`scripts/test -L interop`, which installs LibreOffice and sets
# TOLVANE_INTEROP=1); otherwise, or when LibreOffice or the corpus is missing, it skips
# (exit 0 with a note).
set -u
if [ "${TOLVANE_INTEROP:-0}" != "1" ]; then echo "SKIP: runs with scripts/test -L interop"; exit 0; fi
cli="$1"
corpus="$(cd "$(dirname "$0")/../../.." && pwd)/shared/corpus/xlsx"
soffice=$(command -v soffice || command -v libreoffice || true)
if [ -z "$soffice" ]; then echo "SKIP: LibreOffice not installed (scripts/setup --interop)"; exit 0; fi
if [ ! -d "$corpus" ]; then echo "SKIP: corpus not found"; exit 0; fi
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/resaved" "$tmp/before" "$tmp/after"
status=0
for f in "$corpus"/*.xlsx; do
  if ! "$cli" resave "$f" "$tmp/resaved/$(basename "$f")" 2>"$tmp/err"; then
    echo "resave failed: $(basename "$f"): $(cat "$tmp/err")"; status=1
  fi
done
# Every sheet of every file, one CSV per sheet (the last filter option, -1, asks for all sheets).
filter='csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1'
convert() {
  timeout 1200 "$soffice" -env:UserInstallation="file://$tmp/profile" --headless --norestore \
    --convert-to "$filter" --outdir "$2" "$1"/*.xlsx >"$tmp/convert.log" 2>&1
}
convert "$corpus" "$tmp/before" || { echo "LibreOffice failed on the originals"; cat "$tmp/convert.log"; exit 1; }
convert "$tmp/resaved" "$tmp/after" || { echo "LibreOffice failed on the resaved files"; cat "$tmp/convert.log"; exit 1; }
compared=0
for before in "$tmp/before"/*.csv; do
  name=$(basename "$before")
  after="$tmp/after/$name"
  compared=$((compared + 1))
  if [ ! -f "$after" ]; then
    echo "missing after resave: $name"; status=1; continue
  fi
  if ! cmp -s "$before" "$after"; then
    echo "values differ: $name"
    diff "$before" "$after" | head -6
    status=1
  fi
done
for after in "$tmp/after"/*.csv; do
  [ -f "$tmp/before/$(basename "$after")" ] || { echo "extra sheet after resave: $(basename "$after")"; status=1; }
done
echo "compared $compared sheets"
[ "$compared" -gt 100 ] || { echo "too few sheets exported"; status=1; }
exit $status
