#!/usr/bin/env bash
# tolvane-cli rename-sheets: the list of names, filled in, renames the sheets; a clash or a name
# in the wrong form refuses and writes nothing; bad input gives a clear line on stderr, a
# non-zero exit code and no output file.
source "$(dirname "$0")/lib/common.sh"
vis="$corpus/sheetjs_sheet_visibility.xlsx"   # sheets Visible, Hidden, VeryHidden

# bad input: one line, non-zero, nothing written
printf 'not a workbook' > "$tmp/bad.xlsx"
for args in "rename-sheets $tmp/bad.xlsx --list" "rename-sheets $vis $tmp/o.xlsx"; do
  $cli $args >/dev/null 2>"$tmp/err" && fail "accepted: $args"
  [ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "expected one error line for '$args', got: $(cat "$tmp/err")"
  [ ! -e "$tmp/o.xlsx" ] || fail "output written for: $args"
done
# a file that is no workbook: the screen's words after the file's name
args="rename-sheets $tmp/bad.xlsx --list"
$cli $args >/dev/null 2>"$tmp/err" && fail "accepted: $args"
grep -q "^tolvane-cli: $tmp/bad.xlsx: 上传失败，请检查表格文件是否正确" "$tmp/err" || fail "'$args' said: $(cat "$tmp/err")"

# the list, filled in, renames; a clash refuses and writes nothing
"$cli" rename-sheets "$vis" --list > "$tmp/list.tsv" || fail "rename-sheets --list"
[ "$(head -1 "$tmp/list.tsv")" = $'序号\t当前表名\t修改后表名\r' ] || fail "list header: $(head -1 "$tmp/list.tsv" | od -c | head -2)"
sed -e $'s/^1\tVisible\t\r$/1\tVisible\t甲\r/' -e $'s/^3\tVeryHidden\t\r$/3\tVeryHidden\t丙\r/' "$tmp/list.tsv" > "$tmp/names.tsv"
"$cli" rename-sheets "$vis" "$tmp/names.tsv" "$tmp/r.xlsx" || fail "rename-sheets"
[ "$(sheets "$tmp/r.xlsx")" = "甲,Hidden,丙," ] || fail "renamed sheets: $(sheets "$tmp/r.xlsx")"
printf '当前表名\t修改后表名\nVisible\tX\nHidden\tX\n' > "$tmp/clash.tsv"
"$cli" rename-sheets "$vis" "$tmp/clash.tsv" "$tmp/c.xlsx" 2>"$tmp/err" && fail "clash accepted"
grep -q '与第1张表冲突' "$tmp/err" || fail "no clash message: $(cat "$tmp/err")"
[ ! -e "$tmp/c.xlsx" ] || fail "output written despite the clash"
printf '当前表名\t修改后表名\nVisible\thistory\n' > "$tmp/history.tsv"
"$cli" rename-sheets "$vis" "$tmp/history.tsv" "$tmp/h.xlsx" 2>"$tmp/err" && fail "history accepted"
grep -q '修改后表名："history" 格式错误' "$tmp/err" || fail "no format message for history: $(cat "$tmp/err")"
exit 0
