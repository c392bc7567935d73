#!/usr/bin/env bash
# tolvane-cli records prints the first sheet of a workbook as JSON records; bad input gives one
# line on standard error and a non-zero exit code; a wide sheet costs about its output.
source "$(dirname "$0")/lib/common.sh"

small_book "$tmp/book.xlsx" || fail "zip"
out=$("$cli" records "$tmp/book.xlsx") || fail "records exited $?"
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

# Bad input: one line on standard error, a non-zero exit code, nothing on standard output.
printf 'not a workbook' > "$tmp/text.xlsx"
head -c 300 "$tmp/book.xlsx" > "$tmp/truncated.xlsx"
for args in "$tmp/missing.xlsx" "$tmp/text.xlsx" "$tmp/truncated.xlsx" "" "$tmp/book.xlsx $tmp/book.xlsx"; do
  # shellcheck disable=SC2086
  "$cli" records $args > "$tmp/out" 2> "$tmp/err"; rc=$?
  [ "$rc" -ne 0 ] || fail "records $args succeeded"
  [ ! -s "$tmp/out" ] || fail "records $args wrote to standard output"
  [ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "records $args: expected one error line, got: $(cat "$tmp/err")"
done

# A large sheet costs about the text of its output, not a value per cell of the grid: values in
# columns A and XFD on 300 rows (records once held 16,384 values a row, 280 MB) are read within
# 150 MB of address space.
python3 -c '
print("<dimension ref=\"A1:XFD301\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>左</t></is></c>"
      "<c r=\"XFD1\" t=\"inlineStr\"><is><t>右</t></is></c></row>"
      + "".join("<row r=\"%d\"><c r=\"A%d\"><v>%d</v></c><c r=\"XFD%d\"><v>-%d</v></c></row>" % (r, r, r, r, r) for r in range(2, 302))
      + "</sheetData>", end="")' | sheet_book "$tmp/wide.xlsx" || fail "making the wide workbook"
( ulimit -v 150000; "$cli" records "$tmp/wide.xlsx" > "$tmp/wide.json" 2> "$tmp/err" ) || fail "records of far apart columns: $(cat "$tmp/err")"
[ "$(wc -l < "$tmp/wide.json")" -eq 302 ] || fail "records of far apart columns: $(wc -l < "$tmp/wide.json") lines"
line=$(sed -n 2p "$tmp/wide.json")
case "$line" in
  '{"左":2,"__EMPTY":"","__EMPTY_1":"",'*',"__EMPTY_16381":"","右":-2},') ;;
  *) fail "records of far apart columns, first record: ${line:0:120}...${line: -60}" ;;
esac
[ "$(sed -n 301p "$tmp/wide.json" | grep -o '"__EMPTY_[0-9]*":""' | wc -l)" -eq 16381 ] || fail "last record lacks titles"
exit 0
