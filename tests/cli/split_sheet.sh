#!/usr/bin/env bash
# tolvane-cli split-sheet: warnings go to stderr and the result is still written; bad input gives
# a clear line on stderr, a non-zero exit code and no output file.
source "$(dirname "$0")/lib/common.sh"
vis="$corpus/sheetjs_sheet_visibility.xlsx"   # sheets Visible, Hidden, VeryHidden

# bad input: one line, non-zero, nothing written
printf 'not a workbook' > "$tmp/bad.xlsx"
for args in "split-sheet $tmp/bad.xlsx --header-row 1 --match a $tmp/o.xlsx" \
            "split-sheet $vis --header-row x --match a $tmp/o.xlsx"; do
  $cli $args >/dev/null 2>"$tmp/err" && fail "accepted: $args"
  [ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "expected one error line for '$args', got: $(cat "$tmp/err")"
  [ ! -e "$tmp/o.xlsx" ] || fail "output written for: $args"
done
# a file that is no workbook: the screen's words after the file's name
args="split-sheet $tmp/bad.xlsx --header-row 1 --match a $tmp/o.xlsx"
$cli $args >/dev/null 2>"$tmp/err" && fail "accepted: $args"
grep -q "^tolvane-cli: $tmp/bad.xlsx: 上传失败，请检查表格文件是否正确" "$tmp/err" || fail "'$args' said: $(cat "$tmp/err")"

# warnings on stderr, result still written
"$cli" split-sheet "$vis" --header-row 1 --match '' "$tmp/s.xlsx" 2>"$tmp/err" || fail "split-sheet with empty match"
grep -q "匹配项无内容" "$tmp/err" || fail "no warning for the empty match: $(cat "$tmp/err")"
[ "$(sheets "$tmp/s.xlsx")" = "原表," ] || fail "split-sheet sheets: $(sheets "$tmp/s.xlsx")"
exit 0
