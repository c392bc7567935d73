#!/usr/bin/env bash
# tolvane-cli merge-sheets: the sheets of a workbook become one sheet Sheet1; bad input gives a
# clear line on stderr, a non-zero exit code and no output file.
source "$(dirname "$0")/lib/common.sh"
vis="$corpus/sheetjs_sheet_visibility.xlsx"   # sheets Visible, Hidden, VeryHidden

# bad input: one line, non-zero, nothing written
printf 'not a workbook' > "$tmp/bad.xlsx"
for args in "merge-sheets $tmp/bad.xlsx $tmp/o.xlsx" "merge-sheets $vis"; do
  $cli $args >/dev/null 2>"$tmp/err" && fail "accepted: $args"
  [ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "expected one error line for '$args', got: $(cat "$tmp/err")"
  [ ! -e "$tmp/o.xlsx" ] || fail "output written for: $args"
done
# a file that is no workbook: the screen's words after the file's name
args="merge-sheets $tmp/bad.xlsx $tmp/o.xlsx"
$cli $args >/dev/null 2>"$tmp/err" && fail "accepted: $args"
grep -q "^tolvane-cli: $tmp/bad.xlsx: 上传失败，请检查表格文件是否正确" "$tmp/err" || fail "'$args' said: $(cat "$tmp/err")"

# one sheet Sheet1
"$cli" merge-sheets "$vis" "$tmp/m.xlsx" --first-sheet-widths || fail "merge-sheets"
[ "$(sheets "$tmp/m.xlsx")" = "Sheet1," ] || fail "merge-sheets sheets: $(sheets "$tmp/m.xlsx")"
exit 0
