#!/usr/bin/env bash
# tolvane-cli fill-docx over the document template sample: one document with the nine records,
# their photos and eight page breaks; one document per record named by 序号 or another column,
# without page breaks; a column no record fills stops with the record's position; bad input
# gives one error line, a non-zero exit code and no output file; with --dates-as-shown a date
# prints as the sheet shows it.
set -u
cli="$1"
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "$1"; exit 1; }

unzip -q -d "$tmp/sample" "$root/assets/files/文档模板生成_示例文件.zip" || fail "cannot unpack the sample archive"
tpl="$tmp/sample/文档模板.docx"
data="$tmp/sample/表格数据.xlsx"
[ -f "$tpl" ] && [ -f "$data" ] || fail "sample archive lacks the template or the workbook"

count=$("$cli" fill-docx "$tpl" "$data" "$tmp/out.docx" 2>"$tmp/err") || fail "fill-docx failed: $(cat "$tmp/err")"
[ "$count" = "9" ] || fail "expected 9 records, got '$count'"
unzip -p "$tmp/out.docx" word/document.xml > "$tmp/doc.xml" || fail "the result is no package"
[ "$(grep -o 'w:type="page"' "$tmp/doc.xml" | wc -l)" -eq 8 ] || fail "expected eight page breaks"
[ "$(grep -o '<wp:extent cx="1143000" cy="1143000"/>' "$tmp/doc.xml" | wc -l)" -eq 9 ] || fail "expected nine 120 × 120 photos"
grep -qE '<w:t( [^>]*)?>[^<]*[{}]' "$tmp/doc.xml" && fail "a tag was left in the document"
first=$(grep -o '苏映雪' "$tmp/doc.xml" | head -1); [ "$first" = "苏映雪" ] || fail "the first person is missing"
[ "$(unzip -l "$tmp/out.docx" | grep -c 'word/media/media[0-9]*\.jpg')" -eq 9 ] || fail "expected nine media parts"

count=$("$cli" fill-docx --one-per-record "$tpl" "$data" "$tmp/out.zip" 2>"$tmp/err") || fail "one per record failed: $(cat "$tmp/err")"
[ "$count" = "9" ] || fail "expected 9 documents, got '$count'"
names=$(unzip -Z1 "$tmp/out.zip" | tr '\n' ' ')
[ "$names" = "1.docx 2.docx 3.docx 4.docx 5.docx 6.docx 7.docx 8.docx 9.docx " ] || fail "unexpected names: $names"
for i in 1 5 9; do
  unzip -p "$tmp/out.zip" "$i.docx" > "$tmp/one.docx"
  unzip -p "$tmp/one.docx" word/document.xml | grep -q 'w:type="page"' && fail "$i.docx holds a page break"
done

"$cli" fill-docx --one-per-record --name-column 姓名 "$tpl" "$data" "$tmp/names.zip" >/dev/null 2>"$tmp/err" \
  || fail "naming by 姓名 failed: $(cat "$tmp/err")"
first=$(/usr/bin/python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).namelist()[0])' "$tmp/names.zip")
[ "$first" = "苏映雪.docx" ] || fail "documents not named by 姓名: $first"

"$cli" fill-docx --one-per-record --name-column 手机号码 "$tpl" "$data" "$tmp/none.zip" 2>"$tmp/err" && fail "a missing naming column was accepted"
grep -q '第 1 条数据没有用于文件命名“手机号码”的数据' "$tmp/err" || fail "wrong message: $(cat "$tmp/err")"
[ ! -e "$tmp/none.zip" ] || fail "an archive was written although naming failed"

# Bad input.
printf 'not a document' > "$tmp/bad.docx"
"$cli" fill-docx "$tmp/bad.docx" "$data" "$tmp/none.docx" 2>"$tmp/err" && fail "bad template accepted"
[ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "expected one error line, got: $(cat "$tmp/err")"
grep -qF "$tmp/bad.docx 模板生成失败，请检查文档模板是否是正确的 docx 格式文件，而不是只修改了文件后缀" "$tmp/err" \
  || fail "not the screen's message for a bad template: $(cat "$tmp/err")"
"$cli" fill-docx "$tpl" "$tmp/bad.docx" "$tmp/none.docx" 2>"$tmp/err" && fail "bad spreadsheet accepted"
grep -q '表格数据上传失败' "$tmp/err" || fail "wrong message for a bad spreadsheet: $(cat "$tmp/err")"
"$cli" fill-docx "$tpl" "$data" 2>/dev/null && fail "missing argument accepted"
"$cli" fill-docx --name-column 姓名 "$tpl" "$data" "$tmp/none.docx" 2>/dev/null && fail "--name-column without --one-per-record accepted"
"$cli" fill-docx --one-per-record "$tpl" "$data" "$tmp/none.docx" --name-column 2>/dev/null && fail "--name-column without value accepted"
[ ! -e "$tmp/none.docx" ] || fail "output written on bad input"

# Small templates and tables of our own: a template that breaks the tag rules is told with
# the tag and its paragraph; names that collide get numbers and are told; the count printed
# is that of the documents written, also past the number of entries the zip reader accepts.
/usr/bin/python3 - "$tmp" <<'PY' || fail "cannot make the small template and tables"
import sys, zipfile
from openpyxl import Workbook
tmp = sys.argv[1]
def template(path, paragraphs):
    body = "".join("<w:p><w:r><w:t>%s</w:t></w:r></w:p>" % p for p in paragraphs)
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
        z.writestr("_rels/.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
        z.writestr("word/document.xml", '<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>%s</w:body></w:document>' % body)
template(tmp + "/small.docx", ["{#loop}{名}{/loop}"])
template(tmp + "/unclosed.docx", ["标题", "{#loop}{名}"])
def table(path, names):
    wb = Workbook(write_only=True)
    ws = wb.create_sheet()
    ws.append(["名"])
    for n in names:
        ws.append([n])
    wb.save(path)
table(tmp + "/clash.xlsx", ["a", "../a", "A", "b"])
table(tmp + "/many.xlsx", [str(i) for i in range(1, 20002)])
PY
"$cli" fill-docx "$tmp/unclosed.docx" "$tmp/clash.xlsx" "$tmp/none.docx" 2>"$tmp/err" && fail "an unclosed block was accepted"
grep -qF '第 2 段中的开始标签“{#loop}”没有对应的结束标签' "$tmp/err" || fail "the message names no tag and paragraph: $(cat "$tmp/err")"
count=$("$cli" fill-docx --one-per-record --name-column 名 "$tmp/small.docx" "$tmp/clash.xlsx" "$tmp/clash.zip" 2>"$tmp/err") \
  || fail "colliding names failed: $(cat "$tmp/err")"
[ "$count" = "4" ] || fail "expected 4 documents, got '$count'"
names=$(unzip -Z1 "$tmp/clash.zip" | tr '\n' '|')
[ "$names" = "a.docx|a (2).docx|A (3).docx|b.docx|" ] || fail "colliding names: $names"
[ "$(grep -c '已被占用' "$tmp/err")" -eq 2 ] || fail "the renamed records were not told: $(cat "$tmp/err")"
count=$("$cli" fill-docx --one-per-record --name-column 名 "$tmp/small.docx" "$tmp/many.xlsx" "$tmp/many.zip" 2>"$tmp/err") \
  || fail "20001 documents failed: $(cat "$tmp/err")"
[ "$count" = "20001" ] || fail "expected 20001 documents, got '$count'"
[ "$(/usr/bin/python3 -c 'import sys, zipfile; print(len(zipfile.ZipFile(sys.argv[1]).namelist()))' "$tmp/many.zip")" = "20001" ] \
  || fail "the archive does not hold 20001 documents"

# --dates-as-shown: a date cell prints as the sheet shows it (its number format applied)
# instead of its serial day number, which stays the default.
# The text of a document's body, its markup left out (a value may stand in a text element of its own).
text_of() { unzip -p "$1" word/document.xml | sed 's/<[^>]*>//g'; }

# The sample template with its title, inside the record loop, made "生于{生日}"; a workbook
# whose column 生日 holds 2024-01-01 under the format yyyy"年"m"月"d"日".
/usr/bin/python3 - "$root/assets/files/文档模板生成_示例文件.zip" "$tmp" <<'PY' || fail "cannot make the fixture"
import sys, zipfile
sample, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(sample) as z:
    template = z.read("文档模板.docx")
import io
src = zipfile.ZipFile(io.BytesIO(template))
with zipfile.ZipFile(out + "/dates.docx", "w", zipfile.ZIP_DEFLATED) as dst:
    for info in src.infolist():
        data = src.read(info.filename)
        if info.filename == "word/document.xml":
            data = data.replace("个人信息登记表".encode(), "生于{生日}".encode())
        dst.writestr(info, data)
parts = {
    "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>',
    "_rels/.rels": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>',
    "xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>',
    "xl/styles.xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/></numFmts><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs></styleSheet>',
    "xl/worksheets/sheet1.xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>生日</t></is></c></row><row r="2"><c r="A2" s="1"><v>45292</v></c></row></sheetData></worksheet>',
}
with zipfile.ZipFile(out + "/dates.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        z.writestr(name, text.encode())
PY

count=$("$cli" fill-docx "$tmp/dates.docx" "$tmp/dates.xlsx" "$tmp/plain.docx" 2>"$tmp/err") || fail "fill-docx failed: $(cat "$tmp/err")"
[ "$count" = "1" ] || fail "expected 1 record, got '$count'"
text_of "$tmp/plain.docx" | grep -q '生于45292' || fail "by default a date prints as its serial day number"

"$cli" fill-docx --dates-as-shown "$tmp/dates.docx" "$tmp/dates.xlsx" "$tmp/shown.docx" 2>"$tmp/err" >/dev/null \
  || fail "--dates-as-shown failed: $(cat "$tmp/err")"
text_of "$tmp/shown.docx" | grep -q '生于2024年1月1日' || fail "the date is not printed as the sheet shows it"

"$cli" fill-docx --one-per-record --name-column 生日 --dates-as-shown "$tmp/dates.docx" "$tmp/dates.xlsx" "$tmp/shown.zip" 2>"$tmp/err" >/dev/null \
  || fail "--dates-as-shown with --one-per-record failed: $(cat "$tmp/err")"
name=$(/usr/bin/python3 -c 'import sys, zipfile; print(" ".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$tmp/shown.zip")
[ "$name" = "2024年1月1日.docx" ] || fail "the document is not named by the date as shown: $name"
/usr/bin/python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' \
  "$tmp/shown.zip" "$name" > "$tmp/one.docx"
text_of "$tmp/one.docx" | grep -q '生于2024年1月1日' || fail "one per record: the date is not printed as shown"
exit 0
