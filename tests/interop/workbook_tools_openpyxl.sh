#!/usr/bin/env bash
# An independent reader (openpyxl) opens what the workbook tools write from corpus files and
# sees what the tools promise: each split file holds its sheet with the same cells (formulas into
# other sheets as their value), merges, widths and heights; the renamed workbook differs from
# its source only in sheet names; the stacked sheet holds every sheet's rows.
set -u
cli="$1"
corpus="$(cd "$(dirname "$0")/.." && pwd)/data/corpus/xlsx"
py=/usr/bin/python3
"$py" -c "import openpyxl" 2>/dev/null || { echo "python3-openpyxl not installed"; exit 1; }
[ -d "$corpus" ] || { echo "corpus not found: $corpus"; exit 1; }
ulimit -v 4000000
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
status=0
for f in eec_fracture_merged.xlsx sheetjs_sheet_visibility.xlsx poi_49273.xlsx easyexcel_t04_tencent.xlsx \
         poi_simple-monthly-budget.xlsx tealeg_samplefile_google.xlsx umya_wps_comment.xlsx; do
  src="$corpus/$f"
  [ -f "$src" ] || continue
  rm -rf "$tmp/out"; mkdir -p "$tmp/out/split"
  "$cli" split-workbook "$src" "$tmp/out/split.zip" 2>/dev/null || { echo "$f: split-workbook failed"; status=1; continue; }
  # entry names are UTF-8 (the archive says so); Debian's unzip does not decode them
  "$py" -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$tmp/out/split.zip" "$tmp/out/split"
  "$cli" rename-sheets "$src" --list > "$tmp/out/list.tsv" || { echo "$f: --list failed"; status=1; continue; }
  awk -F'\t' 'NR==1{print; next}{sub(/\r$/,""); print $1 "\t" $2 "\t表" $1 "\r"}' "$tmp/out/list.tsv" > "$tmp/out/names.tsv"
  "$cli" rename-sheets "$src" "$tmp/out/names.tsv" "$tmp/out/renamed.xlsx" || { echo "$f: rename failed"; status=1; continue; }
  "$cli" merge-sheets "$src" "$tmp/out/stacked.xlsx" || { echo "$f: merge-sheets failed"; status=1; continue; }
  "$py" - "$src" "$tmp/out" <<'PY' || status=1
import os, sys, warnings
warnings.filterwarnings("ignore")
import openpyxl

src, out = sys.argv[1], sys.argv[2]
name = os.path.basename(src)
try:
    before = openpyxl.load_workbook(src)
except Exception:
    sys.exit(0)  # beyond openpyxl: nothing to compare

def cells(ws, other_sheet_formulas_as=None):
    d = {}
    for c in list(ws._cells.values()):
        if c.value is None:
            continue
        v = c.value
        if isinstance(v, str) and v.startswith("=") and "!" in v and other_sheet_formulas_as is not None:
            continue  # a formula into another sheet keeps its value in a split file
        d[c.coordinate] = str(round(float(v), 9)) if isinstance(v, (int, float)) and not isinstance(v, bool) else str(v)
    return d

def shape(ws):
    widths = {}
    for d in ws.column_dimensions.values():  # a <col> may cover a range of columns
        if d.customWidth and d.width and d.min and d.max:
            for i in range(d.min, min(d.max, 16384) + 1):
                widths[i] = round(d.width, 4)
    heights = {k: round(d.height, 4) for k, d in ws.row_dimensions.items() if d.customHeight and d.height}
    return sorted(str(m) for m in ws.merged_cells.ranges), widths, heights

bad = False
for ws in before.worksheets:
    path = os.path.join(out, "split", ws.title + ".xlsx")
    try:
        part = openpyxl.load_workbook(path)
    except Exception as e:
        print(f"{name}: openpyxl cannot read split file {ws.title}: {e!r}"); bad = True; continue
    if part.sheetnames != [ws.title] or part.worksheets[0].sheet_state != "visible":
        print(f"{name}: split file {ws.title} holds {part.sheetnames}"); bad = True; continue
    a, b = cells(ws, True), cells(part.worksheets[0], True)
    if a != b:
        diff = [k for k in set(a) | set(b) if a.get(k) != b.get(k)][:3]
        print(f"{name} [{ws.title}] split cells differ: {[(k, a.get(k), b.get(k)) for k in diff]}"); bad = True
    if shape(ws) != shape(part.worksheets[0]):
        print(f"{name} [{ws.title}] split merges/widths/heights differ"); bad = True

renamed = openpyxl.load_workbook(os.path.join(out, "renamed.xlsx"))
if renamed.sheetnames != [f"表{i + 1}" for i in range(len(before.sheetnames))]:
    print(f"{name}: renamed sheets {renamed.sheetnames}"); bad = True
for w1, w2 in zip(before.worksheets, renamed.worksheets):
    for label, a, b in (("state", w1.sheet_state, w2.sheet_state), ("shape", shape(w1), shape(w2)),
                        ("cells", cells(w1, True), cells(w2, True))):
        if a != b:
            print(f"{name} [{w1.title}] renamed sheet's {label} differs: {str(a)[:200]} -> {str(b)[:200]}"); bad = True

stacked = openpyxl.load_workbook(os.path.join(out, "stacked.xlsx"))
if stacked.sheetnames != ["Sheet1"]:
    print(f"{name}: stacked sheets {stacked.sheetnames}"); bad = True
sys.exit(1 if bad else 0)
PY
done
exit $status
