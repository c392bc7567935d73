#!/usr/bin/env bash
# tolvane-cli fill-xlsx over the workbook template sample: nine sheets filled and the count
# printed; options switch off sizes, print areas and hiding; refused sheet names are warned
# about on stderr while the other sheets are still written; bad input gives one error line,
# a non-zero exit code and no output file.
set -u
cli="$1"
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail() { echo "$1"; exit 1; }

unzip -q -d "$tmp/sample" "$root/assets/files/表格模板生成_示例文件.zip" || fail "cannot unpack the sample archive"
tpl="$tmp/sample/表格模板.xlsx"
data="$tmp/sample/表格文本数据.txt"
[ -f "$tpl" ] && [ -f "$data" ] || fail "sample archive lacks the template or the text data"

count=$("$cli" fill-xlsx "$tpl" "$data" "$tmp/out.xlsx" 2>"$tmp/err") || fail "fill-xlsx failed: $(cat "$tmp/err")"
[ "$count" = "9" ] || fail "expected 9 changed sheets, got '$count'"
[ ! -s "$tmp/err" ] || fail "unexpected warnings: $(cat "$tmp/err")"
"$cli" cells "$tmp/out.xlsx" > /dev/null 2>&1 || fail "the result does not load again"
unzip -p "$tmp/out.xlsx" xl/workbook.xml > "$tmp/wb.xml"
[ "$(grep -o '_xlnm.Print_Area' "$tmp/wb.xml" | wc -l)" -eq 9 ] || fail "expected nine print areas"
grep -q '\$A\$1:\$G\$20' "$tmp/wb.xml" || fail "print area A1:G20 missing"
grep -q '<sheet name="苏映雪"' "$tmp/wb.xml" || fail "sheet of the first person missing"
unzip -p "$tmp/out.xlsx" xl/worksheets/sheet2.xml > "$tmp/s2.xml"
grep -q 'ht="30"' "$tmp/s2.xml" && grep -q 'ht="26"' "$tmp/s2.xml" || fail "row heights 30 and 26 missing"

# Options off: no print areas, no width 0 beyond the form.
"$cli" fill-xlsx --no-same-size --no-same-print-area --no-hide-unchanged "$tpl" "$data" "$tmp/plain.xlsx" >/dev/null \
  || fail "fill-xlsx with options failed"
unzip -p "$tmp/plain.xlsx" xl/workbook.xml | grep -q '_xlnm.Print_Area' && fail "print area set although switched off"
unzip -p "$tmp/plain.xlsx" xl/worksheets/sheet2.xml | grep -q 'width="0"' && fail "widths set although switched off"

# Refused names: warned about with the rows, the other sheets still made.
printf '表名\t姓名\r\n张三\t张三\r\na/b\t甲\r\n\t乙\r\n' > "$tmp/bad.tsv"
count=$("$cli" fill-xlsx "$tpl" "$tmp/bad.tsv" "$tmp/partial.xlsx" 2>"$tmp/err") || fail "refused names stopped the job"
[ "$count" = "1" ] || fail "expected 1 changed sheet, got '$count'"
[ "$(wc -l < "$tmp/err")" -eq 2 ] || fail "expected two warnings, got: $(cat "$tmp/err")"
grep -q '第 2 行数据的表名“a/b”' "$tmp/err" || fail "warning does not name row 2: $(cat "$tmp/err")"
grep -q '第 3 行数据未生成工作表：工作表名不能为空' "$tmp/err" || fail "warning does not name row 3: $(cat "$tmp/err")"

# Bad input.
printf 'not a workbook' > "$tmp/bad.xlsx"
"$cli" fill-xlsx "$tmp/bad.xlsx" "$data" "$tmp/none.xlsx" 2>"$tmp/err" && fail "bad template accepted"
[ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "expected one error line, got: $(cat "$tmp/err")"
[ ! -e "$tmp/none.xlsx" ] || fail "output written for a bad template"
"$cli" fill-xlsx "$tpl" "$tmp/missing.tsv" "$tmp/none.xlsx" 2>/dev/null && fail "missing data accepted"
"$cli" fill-xlsx "$tpl" "$data" 2>/dev/null && fail "missing argument accepted"
"$cli" fill-xlsx --same "$tpl" "$data" "$tmp/none.xlsx" 2>/dev/null && fail "unknown option accepted"
[ ! -e "$tmp/none.xlsx" ] || fail "output written on a usage error"
exit 0
