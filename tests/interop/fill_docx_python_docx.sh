#!/usr/bin/env bash
# The filled document template sample read back by python-docx, an independent reader: nine
# tables in order with each person's values, nine inline pictures of 120 × 120 pixels, eight
# page breaks; each document of the one-per-record archive opens and holds its person.
set -u
cli="$1"
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "$1"; exit 1; }
/usr/bin/python3 -c 'import docx' 2>/dev/null || { echo "python3-docx not installed"; exit 1; }

unzip -q -d "$tmp/sample" "$root/assets/files/文档模板生成_示例文件.zip" || fail "cannot unpack the sample archive"
"$cli" fill-docx "$tmp/sample/文档模板.docx" "$tmp/sample/表格数据.xlsx" "$tmp/out.docx" >/dev/null || fail "fill-docx failed"
"$cli" fill-docx --one-per-record "$tmp/sample/文档模板.docx" "$tmp/sample/表格数据.xlsx" "$tmp/out.zip" >/dev/null \
  || fail "fill-docx --one-per-record failed"

/usr/bin/python3 - "$tmp/out.docx" "$tmp/out.zip" "$tmp/sample/表格数据.xlsx" <<'PY' || fail "python-docx reading failed"
import io, sys, zipfile
import docx, openpyxl
from docx.oxml.ns import qn

whole, archive, data = sys.argv[1:4]
sheet = openpyxl.load_workbook(data).active
rows = list(sheet.iter_rows(values_only=True))
titles, people = rows[0], rows[1:]
name_col = titles.index("姓名")
names = [p[name_col] for p in people]
assert len(names) == 9, names

d = docx.Document(whole)
assert len(d.tables) == 9, len(d.tables)
assert [t.rows[0].cells[3].text for t in d.tables] == names, [t.rows[0].cells[3].text for t in d.tables]
assert [t.rows[0].cells[1].text for t in d.tables] == [str(i) for i in range(1, 10)]
assert all(t.rows[3].cells[3].text == "" for t in d.tables), "手机号码 has no column and prints nothing"
shapes = d.inline_shapes
assert len(shapes) == 9, len(shapes)
assert all((s.width, s.height) == (1143000, 1143000) for s in shapes), [(s.width, s.height) for s in shapes]
breaks = d.element.body.findall(".//" + qn("w:br"))
assert sum(1 for b in breaks if b.get(qn("w:type")) == "page") == 8
titles_seen = [p.text for p in d.paragraphs if p.text == "个人信息登记表"]
assert len(titles_seen) == 9, len(titles_seen)

z = zipfile.ZipFile(archive)
assert z.namelist() == ["%d.docx" % i for i in range(1, 10)], z.namelist()
for i, n in enumerate(z.namelist()):
    one = docx.Document(io.BytesIO(z.read(n)))
    assert len(one.tables) == 1 and one.tables[0].rows[0].cells[3].text == names[i]
    assert len(one.inline_shapes) == 1
    assert not any(b.get(qn("w:type")) == "page" for b in one.element.body.findall(".//" + qn("w:br")))
print("ok")
PY
exit 0
