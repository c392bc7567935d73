#!/usr/bin/env bash
# An independent reader (openpyxl, and the zip module for the package) reads the extraction
# results of the sample archives: titles, values, one row per sheet or document, the in-cell
# pictures' formulas and bytes, and a package in which every relationship finds its part and
# every part has a content type. Skips (exit 0 with a note) when openpyxl is missing, except
# under scripts/test.
set -u
cli="$1"
assets="$(cd "$(dirname "$0")/../../assets/files" && pwd)"
py=/usr/bin/python3
missing() { echo "SKIP: $1"; if [ -n "${TOLVANE_TEST_STRICT:-}" ]; then exit 1; fi; exit 0; }
"$py" -c "import openpyxl" 2>/dev/null || missing "python3-openpyxl not installed"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sheets" "$work/docs"
unzip -q "$assets/工作表数据提取_示例文件.zip" -d "$work/sheets" || exit 1
unzip -q "$assets/文档表格数据提取_示例文件.zip" -d "$work/docs" || exit 1
"$cli" extract-cells "$work/sheets/表格数据.xlsx" "$work/sheets/提取规则.json" "$work/cells.xlsx" || exit 1
"$cli" extract-docx "$work/docs/提取规则.json" "$work/docs.xlsx" "$work"/docs/*.docx --first-image || exit 1
"$py" - "$work" <<'PY'
import datetime, posixpath, re, sys, warnings, zipfile
warnings.filterwarnings("ignore")
import openpyxl

work = sys.argv[1]
problems = []

def check_package(path):
    z = zipfile.ZipFile(path)
    names = set(z.namelist())
    types = z.read("[Content_Types].xml").decode()
    defaults = set(re.findall(r'Extension="([^"]+)"', types))
    overrides = set(re.findall(r'PartName="/([^"]+)"', types))
    for n in names:
        if not n.endswith("/") and n not in overrides and n.rsplit(".", 1)[-1] not in defaults:
            problems.append(f"{path}: {n} has no content type")
    for rels in [n for n in names if n.endswith(".rels")]:
        folder = posixpath.dirname(posixpath.dirname(rels))
        for target, mode in re.findall(r'Target="([^"]+)"(?: TargetMode="([^"]+)")?', z.read(rels).decode()):
            if mode == "External":
                continue
            part = target.lstrip("/") if target.startswith("/") else posixpath.normpath(posixpath.join(folder, target))
            if part not in names:
                problems.append(f"{path}: {rels} points at missing {part}")
    return z

def pictures(z):
    """DISPIMG name -> picture bytes, through xl/cellimages.xml and its relationships."""
    xml = z.read("xl/cellimages.xml").decode()
    rels = dict(re.findall(r'Id="([^"]+)"[^>]*Target="([^"]+)"', z.read("xl/_rels/cellimages.xml.rels").decode()))
    out = {}
    for name, rid in re.findall(r'name="(ID_[0-9A-Z]+)".*?r:embed="([^"]+)"', xml, re.S):
        out[name] = z.read("xl/" + rels[rid])
    return out

# Worksheet extraction: nine rows in sheet order with every title.
z = check_package(f"{work}/cells.xlsx")
ws = openpyxl.load_workbook(f"{work}/cells.xlsx").worksheets[0]
rows = list(ws.iter_rows(values_only=True))
if list(rows[0]) != ["序号", "姓名", "性别", "出生日期", "学历", "专业", "毕业学校", "邮箱", "地址", "表名"]:
    problems.append(f"cells titles: {rows[0]}")
if len(rows) != 10:
    problems.append(f"cells rows: {len(rows)}")
source = openpyxl.load_workbook(f"{work}/sheets/表格数据.xlsx")
for i, row in enumerate(rows[1:]):
    sheet = source.worksheets[i]
    if row[0] != i + 1 or row[1] != sheet["C2"].value or row[9] != sheet.title or row[7] != sheet["F4"].value:
        problems.append(f"cells row {i + 2}: {row}")
    if not isinstance(row[3], datetime.datetime) or row[3] != sheet["M2"].value:
        problems.append(f"cells date {i + 2}: {row[3]!r}")

# Document extraction: three rows, each with the form's photo as an in-cell picture.
z = check_package(f"{work}/docs.xlsx")
by_name = pictures(z)
ws = openpyxl.load_workbook(f"{work}/docs.xlsx").worksheets[0]
rows = list(ws.iter_rows(values_only=True))
if list(rows[0]) != ["序号", "姓名", "性别", "邮箱", "表格内第一张图片", "文件名"] or len(rows) != 4:
    problems.append(f"docs rows: {rows}")
for row in rows[1:]:
    m = re.fullmatch(r'=_xlfn\.DISPIMG\("(ID_[0-9A-Z]+)",1\)', str(row[4]))
    if not m or m.group(1) not in by_name:
        problems.append(f"docs picture cell: {row[4]!r}")
        continue
    doc = zipfile.ZipFile(f"{work}/docs/{row[5]}")
    photos = [doc.read(n) for n in doc.namelist() if n.startswith("word/media/")]
    if by_name[m.group(1)] not in photos:
        problems.append(f"docs picture bytes differ for {row[5]}")
    if row[1] not in row[5]:
        problems.append(f"docs name {row[1]} for {row[5]}")

for p in problems:
    print(p)
sys.exit(1 if problems else 0)
PY
