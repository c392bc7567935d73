#!/usr/bin/env bash
# tolvane-cli fill-docx --dates-as-shown: a date cell prints as the sheet shows it (its number
# format applied) instead of its serial day number, which stays the default.
set -u
cli="$1"
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "$1"; exit 1; }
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
