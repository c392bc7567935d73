#!/usr/bin/env bash
# An independent reader (openpyxl) reads what `tolvane-cli fill-xlsx` makes of the workbook
# template sample: the template first and unchanged, then one sheet per person in the order
# of the data, each with the form's merges, the person's values where the placeholders were,
# row heights 30 and 26, the template's column widths and the print area A1:G20.
# Skips (exit 0 with a note) when openpyxl is missing, except under scripts/test.
set -u
cli="$1"
root="$(cd "$(dirname "$0")/../.." && pwd)"
py=/usr/bin/python3
missing() { echo "SKIP: $1"; if [ -n "${TOLVANE_TEST_STRICT:-}" ]; then exit 1; fi; exit 0; }
"$py" -c "import openpyxl" 2>/dev/null || missing "python3-openpyxl not installed"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
unzip -q -d "$tmp/sample" "$root/assets/files/表格模板生成_示例文件.zip" || { echo "cannot unpack the sample"; exit 1; }
"$cli" fill-xlsx "$tmp/sample/表格模板.xlsx" "$tmp/sample/表格文本数据.txt" "$tmp/out.xlsx" >/dev/null \
  || { echo "fill-xlsx failed"; exit 1; }

"$py" - "$tmp/sample/表格模板.xlsx" "$tmp/sample/表格文本数据.txt" "$tmp/out.xlsx" <<'PY'
import re, sys, warnings
warnings.filterwarnings("ignore")
import openpyxl

template_path, data_path, out_path = sys.argv[1:4]
lines = open(data_path, encoding="utf-8", newline="").read().split("\r\n")
titles = lines[0].split("\t")
people = [dict(zip(titles, l.split("\t"))) for l in lines[1:] if l]
tpl = openpyxl.load_workbook(template_path).worksheets[0]
out = openpyxl.load_workbook(out_path)
problems = []

def widths(ws):
    """Column widths by number; one <col> element may cover several columns."""
    out = {}
    for d in ws.column_dimensions.values():
        if d.customWidth and d.min and d.max:
            for i in range(d.min, min(d.max, 16384) + 1):
                out[i] = d.width
    return out

def print_area(ws):
    area = ws.print_area
    if isinstance(area, (list, tuple)):
        area = ",".join(area)
    return str(area).replace("'", "").split("!")[-1] if area else None

def check(ok, what):
    if not ok:
        problems.append(what)

names = [ws.title for ws in out.worksheets]
check(names == ["表格模板"] + [p["表名"] for p in people], "sheet order: %r" % names)
first = out.worksheets[0]
check(first.print_area is None, "template got a print area")
check({(c.coordinate, c.value) for row in first.iter_rows() for c in row if c.value is not None}
      == {(c.coordinate, c.value) for row in tpl.iter_rows() for c in row if c.value is not None},
      "template values changed")

placeholders = {}
for row in tpl.iter_rows():
    for c in row:
        if isinstance(c.value, str) and re.search(r"\{[^\n]+?\}", c.value):
            placeholders[c.coordinate] = c.value
check(len(placeholders) == 8, "expected eight placeholders, found %r" % placeholders)
tpl_merges = sorted(str(m) for m in tpl.merged_cells.ranges)

for person in people:
    ws = out[person["表名"]]
    check(ws.sheet_state == "visible", ws.title + " hidden")
    check(print_area(ws) == "$A$1:$G$20", ws.title + " print area " + str(ws.print_area))
    check(sorted(str(m) for m in ws.merged_cells.ranges) == tpl_merges, ws.title + " merges differ")
    for address, text in placeholders.items():
        expected = re.sub(r"\{([^\n]+?)\}", lambda m: person.get(m.group(1), ""), text)
        check(ws[address].value == expected, "%s!%s = %r, expected %r" % (ws.title, address, ws[address].value, expected))
    check(ws.row_dimensions[1].height == 30, ws.title + " row 1 height")
    for r in range(2, 6):
        check(ws.row_dimensions[r].height == 26, "%s row %d height" % (ws.title, r))
    got, want = widths(ws), widths(tpl)
    check(len(want) == 15, "template widths: %r" % want)
    for c in range(1, 16):
        check(got.get(c) == want.get(c), "%s column %d width %r, expected %r" % (ws.title, c, got.get(c), want.get(c)))
    check(ws["A2"].value == "姓名" and ws["A1"].value == tpl["A1"].value, ws.title + " labels")
    check(ws["A2"].font.b and ws["A2"].border.left.style == "thin", ws.title + " label style lost")

if problems:
    print("\n".join(problems[:20]))
    sys.exit(1)
PY
[ $? -eq 0 ] || exit 1

# A template made here by openpyxl with sheets of its own: a hidden sheet that a row names is
# filled in place and shown, a sheet no row names is hidden, the template's print area and
# sizes reach every other sheet, and the template stays as it was.
"$py" - "$tmp/own.xlsx" <<'PY' || exit 1
import sys
import openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "模板"
ws["A1"] = "姓名：{姓名}"
ws["B2"] = "{编号}"
ws["C3"] = "{身份证号}"
ws.row_dimensions[1].height = 40
ws.column_dimensions["A"].width = 25
ws.print_area = "A1:C3"
old = wb.create_sheet("张三")
old["A1"] = "旧"
old["D4"] = "留"
old.sheet_state = "hidden"
wb.create_sheet("无人")["A1"] = "x"
wb.save(sys.argv[1])
PY
printf '表名\t姓名\t编号\t身份证号\n张三\t张三\t007\t990000199001010011\n李四\t李四\t-1.50\t12\n' > "$tmp/own.tsv"
count=$("$cli" fill-xlsx "$tmp/own.xlsx" "$tmp/own.tsv" "$tmp/own-out.xlsx") || { echo "fill-xlsx of the openpyxl template failed"; exit 1; }
[ "$count" = "2" ] || { echo "expected 2 changed sheets, got $count"; exit 1; }
"$py" - "$tmp/own-out.xlsx" <<'PY'
import sys, warnings
warnings.filterwarnings("ignore")
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
problems = []
def check(ok, what):
    if not ok:
        problems.append(what)
def area(ws):
    a = ws.print_area
    a = ",".join(a) if isinstance(a, (list, tuple)) else a
    return str(a).replace("'", "").split("!")[-1] if a else None
check([ws.title for ws in wb.worksheets] == ["模板", "张三", "无人", "李四"], "sheets: %r" % wb.sheetnames)
check([ws.sheet_state for ws in wb.worksheets] == ["visible", "visible", "hidden", "visible"],
      "states: %r" % [ws.sheet_state for ws in wb.worksheets])
t, z, n, l = wb.worksheets
check(t["A1"].value == "姓名：{姓名}" and t["B2"].value == "{编号}", "template changed")
check(z["A1"].value == "姓名：张三", "张三!A1 = %r" % z["A1"].value)
check(z["B2"].value == 7 and isinstance(z["B2"].value, (int, float)), "张三!B2 = %r" % z["B2"].value)
check(z["C3"].value == "990000199001010011", "identity number not kept as text: %r" % z["C3"].value)
check(z["D4"].value == "留", "a cell outside the template was touched")
check(l["B2"].value == -1.5, "李四!B2 = %r" % l["B2"].value)
check(l["C3"].value == 12, "李四!C3 = %r" % l["C3"].value)
for ws in (z, n, l):
    check(area(ws) == "$A$1:$C$3", "%s print area %r" % (ws.title, ws.print_area))
    check(ws.row_dimensions[1].height == 40, "%s row 1 height %r" % (ws.title, ws.row_dimensions[1].height))
check(l.column_dimensions["A"].width == 25, "李四 column A width %r" % l.column_dimensions["A"].width)
if problems:
    print("\n".join(problems))
    sys.exit(1)
PY
