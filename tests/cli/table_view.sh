#!/usr/bin/env bash
# tolvane-cli records / cells print the first sheet of a workbook as JSON records and as
# cell listings; bad input gives one line on standard error and a non-zero exit code.
set -u
cli="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A small workbook written part by part: repeated and empty titles, a date, a boolean,
# an error, #NULL!, a formula, an escaped text, an empty row.
mkdir -p "$work/pkg/_rels" "$work/pkg/xl/_rels" "$work/pkg/xl/worksheets"
cat > "$work/pkg/[Content_Types].xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>
XML
cat > "$work/pkg/_rels/.rels" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>
XML
cat > "$work/pkg/xl/workbook.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="名单" sheetId="1" r:id="rId1"/></sheets></workbook>
XML
cat > "$work/pkg/xl/_rels/workbook.xml.rels" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>
XML
cat > "$work/pkg/xl/styles.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><fonts count="1"><font><sz val="11"/><name val="宋体"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs><cellXfs count="2"><xf xfId="0"/><xf numFmtId="14" xfId="0" applyNumberFormat="1"/></cellXfs></styleSheet>
XML
cat > "$work/pkg/xl/sharedStrings.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>姓名</t></si><si><t>张三</t></si><si><t>say "hi"\ 	tab</t></si></sst>
XML
cat > "$work/pkg/xl/worksheets/sheet1.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1:E4"/><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="s"><v>0</v></c><c r="D1" t="inlineStr"><is><t>日期</t></is></c><c r="E1" t="inlineStr"><is><t>x</t></is></c></row>
<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2" t="b"><v>1</v></c><c r="C2" t="e"><v>#N/A</v></c><c r="D2" s="1"><v>45292</v></c><c r="E2" t="e"><v>#NULL!</v></c></row>
<row r="3"><c r="A3" s="1"/></row>
<row r="4"><c r="A4" t="s"><v>2</v></c><c r="B4"><f>1+1</f><v>2</v></c></row>
</sheetData></worksheet>
XML
(cd "$work/pkg" && zip -q -X -r "$work/book.xlsx" '[Content_Types].xml' _rels xl) || fail "zip"

out=$("$cli" records "$work/book.xlsx") || fail "records exited $?"
expected='[
{"姓名":"张三","__EMPTY":true,"姓名_1":"","日期":45292,"x":null},
{"姓名":"say \"hi\"\\ \ttab","__EMPTY":2,"姓名_1":"","日期":"","x":""}
]'
[ "$out" = "$expected" ] || fail "records gave:
$out"
# The output is JSON that an independent parser reads back.
if command -v python3 >/dev/null; then
  printf '%s' "$out" | python3 -c 'import json,sys; d=json.load(sys.stdin); assert len(d)==2 and d[0]["x"] is None and d[0]["__EMPTY"] is True' \
    || fail "records output is not the expected JSON"
fi

out=$("$cli" cells "$work/book.xlsx") || fail "cells exited $?"
expected="A1='姓名
C1='姓名
D1='日期
E1='x
A2='张三
B2=TRUE
C2='#N/A
D2=45292
E2='#NULL!
A4='say \"hi\"\\ 	tab
B4=1+1"
[ "$out" = "$expected" ] || fail "cells gave:
$out"

# A workbook without data rows gives an empty array.
"$cli" blank-workbook "$work/blank.xlsx" || fail "blank-workbook"
[ "$("$cli" records "$work/blank.xlsx")" = "[]" ] || fail "blank workbook records"
[ -z "$("$cli" cells "$work/blank.xlsx")" ] || fail "blank workbook cells"

# Bad input: one line on standard error, a non-zero exit code, nothing on standard output.
printf 'not a workbook' > "$work/text.xlsx"
head -c 300 "$work/book.xlsx" > "$work/truncated.xlsx"
for cmd in records cells; do
  for args in "$work/missing.xlsx" "$work/text.xlsx" "$work/truncated.xlsx" "" "$work/book.xlsx $work/book.xlsx"; do
    # shellcheck disable=SC2086
    "$cli" $cmd $args > "$work/out" 2> "$work/err"; rc=$?
    [ "$rc" -ne 0 ] || fail "$cmd $args succeeded"
    [ ! -s "$work/out" ] || fail "$cmd $args wrote to standard output"
    [ "$(wc -l < "$work/err")" -eq 1 ] || fail "$cmd $args: expected one error line, got: $(cat "$work/err")"
  done
done
# Large sheets cost about the text of their output, not a value per cell of the grid: values
# in columns A and XFD on 300 rows (records once held 16,384 values a row, 280 MB) and 65,536
# rows of 16 numbers (the listing once held the whole model and a string per cell, 170 MB) are
# read within 150 MB of address space.
python3 - "$work" <<'PY' || fail "making the large workbooks"
import sys, zipfile
work = sys.argv[1]
ns = 'http://schemas.openxmlformats.org/'
def book(path, sheet):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', '<Types xmlns="%spackage/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>' % ns)
        z.writestr('_rels/.rels', '<Relationships xmlns="%spackage/2006/relationships"><Relationship Id="rId1" Type="%sofficeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>' % (ns, ns))
        z.writestr('xl/workbook.xml', '<workbook xmlns="%sspreadsheetml/2006/main" xmlns:r="%sofficeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>' % (ns, ns))
        z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns="%spackage/2006/relationships"><Relationship Id="rId1" Type="%sofficeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>' % (ns, ns))
        z.writestr('xl/worksheets/sheet1.xml', '<worksheet xmlns="%sspreadsheetml/2006/main">%s</worksheet>' % (ns, sheet))
rows = ''.join('<row r="%d"><c r="A%d"><v>%d</v></c><c r="XFD%d"><v>-%d</v></c></row>' % (r, r, r, r, r) for r in range(2, 302))
book(work + '/wide.xlsx', '<dimension ref="A1:XFD301"/><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>左</t></is></c>'
     '<c r="XFD1" t="inlineStr"><is><t>右</t></is></c></row>' + rows + '</sheetData>')
book(work + '/tall.xlsx', '<dimension ref="A1:P65536"/><sheetData>' + ('<row>' + '<c><v>1</v></c>' * 16 + '</row>') * 65536 + '</sheetData>')
PY
( ulimit -v 150000; "$cli" records "$work/wide.xlsx" > "$work/wide.json" 2> "$work/err" ) || fail "records of far apart columns: $(cat "$work/err")"
[ "$(wc -l < "$work/wide.json")" -eq 302 ] || fail "records of far apart columns: $(wc -l < "$work/wide.json") lines"
line=$(sed -n 2p "$work/wide.json")
case "$line" in
  '{"左":2,"__EMPTY":"","__EMPTY_1":"",'*',"__EMPTY_16381":"","右":-2},') ;;
  *) fail "records of far apart columns, first record: ${line:0:120}...${line: -60}" ;;
esac
[ "$(sed -n 301p "$work/wide.json" | grep -o '"__EMPTY_[0-9]*":""' | wc -l)" -eq 16381 ] || fail "last record lacks titles"
( ulimit -v 150000; "$cli" cells "$work/tall.xlsx" > "$work/tall.txt" 2> "$work/err" ) || fail "cells of a tall sheet: $(cat "$work/err")"
[ "$(wc -l < "$work/tall.txt")" -eq 1048576 ] || fail "cells of a tall sheet: $(wc -l < "$work/tall.txt") lines"
[ "$(head -n 2 "$work/tall.txt" | tr '\n' ' ')$(tail -n 1 "$work/tall.txt")" = "A1=1 B1=1 P65536=1" ] || fail "cells of a tall sheet: wrong entries"
exit 0
