#!/usr/bin/env bash
# An independent reader (openpyxl) sees the same workbook before and after `tolvane-cli resave`:
# sheet names and states, cell values, merges, column widths, row heights, print areas and
# the number of pictures. Skips (exit 0 with a note) when openpyxl or the corpus is missing,
# except under scripts/test.
set -u
cli="$1"
corpus="$(cd "$(dirname "$0")/.." && pwd)/data/corpus/xlsx"
py=/usr/bin/python3
# Under scripts/test (TOLVANE_TEST_STRICT set) a missing reader or corpus is a failure.
missing() { echo "SKIP: $1"; if [ -n "${TOLVANE_TEST_STRICT:-}" ]; then exit 1; fi; exit 0; }
"$py" -c "import openpyxl" 2>/dev/null || missing "python3-openpyxl not installed"
[ -d "$corpus" ] || missing "corpus not found"
ulimit -v 4000000  # never let a reader take the machine's memory
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
status=0
for f in "$corpus"/*.xlsx; do
  b=$(basename "$f")
  if ! "$cli" resave "$f" "$tmp/$b" 2>"$tmp/err"; then
    echo "resave failed: $b: $(cat "$tmp/err")"; status=1; continue
  fi
  "$py" - "$f" "$tmp/$b" <<'PY' || status=1
import re, sys, warnings
warnings.filterwarnings("ignore")
import openpyxl

def describe(path):
    try:
        wb = openpyxl.load_workbook(path)
    except Exception as e:  # the source itself may be beyond openpyxl
        return None, repr(e)
    out = []
    for ws in wb.worksheets:
        cells = {}
        for c in list(ws._cells.values()):  # stored cells only, never the whole grid
            if c.value is not None:
                v = c.value
                if isinstance(v, (int, float)) and not isinstance(v, bool):
                    v = repr(round(float(v), 9))
                elif isinstance(v, str):
                    # _xHHHH_ escapes are case-insensitive hex: compare them in one case
                    v = re.sub(r"_x([0-9a-fA-F]{4})_", lambda m: "_x" + m.group(1).upper() + "_", v)
                cells[c.coordinate] = str(v)
        widths = {}
        for d in ws.column_dimensions.values():  # a <col> may cover a range of columns
            if d.customWidth and d.width and d.min and d.max:
                for i in range(d.min, min(d.max, 16384) + 1):
                    widths[i] = round(d.width, 4)
        heights = {k: round(d.height, 4) for k, d in ws.row_dimensions.items() if d.customHeight and d.height}
        pa = ws.print_area
        out.append((ws.title, ws.sheet_state, sorted(str(m) for m in ws.merged_cells.ranges), cells,
                    widths, heights, str(pa).replace("'", "") if pa else None, len(ws._images)))
    return out, None

before, e1 = describe(sys.argv[1])
after, e2 = describe(sys.argv[2])
name = sys.argv[1].rsplit("/", 1)[-1]
if before is None:
    sys.exit(0)  # openpyxl cannot read the source: nothing to compare
if after is None:
    print(f"{name}: openpyxl cannot read our output: {e2}")
    sys.exit(1)
if len(before) != len(after):
    print(f"{name}: sheet count {len(before)} -> {len(after)}"); sys.exit(1)
labels = ["name", "state", "merges", "cells", "widths", "heights", "print area", "pictures"]
bad = False
for s1, s2 in zip(before, after):
    for label, a, b in zip(labels, s1, s2):
        if a != b:
            if label == "cells":
                diff = [k for k in set(a) | set(b) if a.get(k) != b.get(k)][:3]
                detail = ", ".join(f"{k}: {a.get(k)!r} -> {b.get(k)!r}" for k in diff)
            else:
                detail = f"{str(a)[:150]} -> {str(b)[:150]}"
            print(f"{name} [{s1[0]}] {label} differs: {detail}")
            bad = True
sys.exit(1 if bad else 0)
PY
done
exit $status
