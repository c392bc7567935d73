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
corpus="$(cd "$(dirname "$0")/.." && pwd)/data/corpus/xlsx"
soffice=$(command -v soffice || command -v libreoffice || true)
if [ -z "$soffice" ]; then echo "SKIP: LibreOffice not installed (scripts/setup --interop)"; exit 0; fi
if [ ! -d "$corpus" ]; then echo "SKIP: corpus not found"; [ -n "${TOLVANE_TEST_STRICT:-}" ] && exit 1; exit 0; fi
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
# The functions that a sheet's formulas call whose results change from one load to the next
# (the time, random numbers, the file's place), read from the original file ("" when none):
# LibreOffice recalculates them on every load, so two loads differ whatever we wrote. OFFSET
# and INDIRECT are recalculated too but give the same result each time, so a sheet that uses
# them is still compared (one such sheet showed a real fault).
volatile_functions() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import re, sys, zipfile, posixpath, html
path, csv_name = sys.argv[1], sys.argv[2]
z = zipfile.ZipFile(path)
def read(name):
    try:
        return z.read(name).decode("utf-8", "replace")
    except KeyError:
        return ""
book = read("xl/workbook.xml")
rels = dict(re.findall(r'<Relationship\b[^>]*?\bId="([^"]+)"[^>]*?\bTarget="([^"]+)"', read("xl/_rels/workbook.xml.rels")))
rels.update({i: t for t, i in re.findall(r'<Relationship\b[^>]*?\bTarget="([^"]+)"[^>]*?\bId="([^"]+)"', read("xl/_rels/workbook.xml.rels"))})
stem = csv_name[:-4]
found = set()
for attrs in re.findall(r'<(?:\w+:)?sheet\b([^>]*)/?>', book):
    name = re.search(r'\bname="([^"]*)"', attrs)
    rid = re.search(r'\br:id="([^"]*)"', attrs) or re.search(r'\b\w+:id="([^"]*)"', attrs)
    if not name or not rid or not stem.endswith("-" + html.unescape(name.group(1))):
        continue
    target = rels.get(rid.group(1), "")
    part = target.lstrip("/") if target.startswith("/") else posixpath.normpath(posixpath.join("xl", target))
    for formula in re.findall(r'<(?:\w+:)?f\b[^>]*>([^<]*)<', read(part)):
        found.update(f.upper() for f in re.findall(
            r'\b(NOW|TODAY|RAND|RANDBETWEEN|RANDARRAY|CELL|INFO)\s*\(', formula, re.I))
print(" ".join(sorted(found)))
PY
}
compared=0
skipped=0
for before in "$tmp/before"/*.csv; do
  name=$(basename "$before")
  after="$tmp/after/$name"
  if [ ! -f "$after" ]; then
    compared=$((compared + 1))
    echo "missing after resave: $name"; status=1; continue
  fi
  if cmp -s "$before" "$after"; then
    compared=$((compared + 1))
    continue
  fi
  # The CSV is named after the file and the sheet: "<file stem>-<sheet name>.csv".
  source=""
  for f in "$corpus"/*.xlsx; do
    stem=$(basename "$f" .xlsx)
    case "$name" in "$stem-"*) if [ ${#stem} -gt ${#source} ]; then source="$f"; fi ;; esac
  done
  volatile=""
  [ -n "$source" ] && volatile=$(volatile_functions "$source" "$name")
  if [ -n "$volatile" ]; then
    skipped=$((skipped + 1))
    echo "skipped, not compared: $name (calls $volatile; $(diff "$before" "$after" | grep -c '^<') lines differ)"
    continue
  fi
  compared=$((compared + 1))
  echo "values differ: $name"
  diff "$before" "$after" | head -6
  status=1
done
for after in "$tmp/after"/*.csv; do
  [ -f "$tmp/before/$(basename "$after")" ] || { echo "extra sheet after resave: $(basename "$after")"; status=1; }
done
echo "compared $compared sheets; skipped $skipped with volatile functions"
[ "$compared" -gt 100 ] || { echo "too few sheets exported"; status=1; }
exit $status
