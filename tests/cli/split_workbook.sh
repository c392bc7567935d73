#!/usr/bin/env bash
# tolvane-cli split-workbook: one workbook per sheet in tab order, each sheet visible; bad input
# gives a clear line on stderr, a non-zero exit code and no output file.
source "$(dirname "$0")/lib/common.sh"
vis="$corpus/sheetjs_sheet_visibility.xlsx"   # sheets Visible, Hidden, VeryHidden

# bad input: one line, non-zero, nothing written; a file that is no workbook is told in the
# screen's words after the file's name
printf 'not a workbook' > "$tmp/bad.xlsx"
args="split-workbook $tmp/bad.xlsx $tmp/o.zip"
$cli $args >/dev/null 2>"$tmp/err" && fail "accepted: $args"
[ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "expected one error line for '$args', got: $(cat "$tmp/err")"
[ ! -e "$tmp/o.zip" ] || fail "output written for: $args"
grep -q "^tolvane-cli: $tmp/bad.xlsx: 上传失败，请检查表格文件是否正确" "$tmp/err" || fail "'$args' said: $(cat "$tmp/err")"

# one entry per sheet in tab order
"$cli" split-workbook "$vis" "$tmp/split.zip" || fail "split-workbook"
[ "$(unzip -Z1 "$tmp/split.zip" | tr '\n' ',')" = "Visible.xlsx,Hidden.xlsx,VeryHidden.xlsx," ] || fail "entries: $(unzip -Z1 "$tmp/split.zip")"
unzip -q -d "$tmp/parts" "$tmp/split.zip"
[ "$(sheets "$tmp/parts/Hidden.xlsx")" = "Hidden," ] || fail "Hidden.xlsx holds $(sheets "$tmp/parts/Hidden.xlsx")"
unzip -p "$tmp/parts/Hidden.xlsx" xl/workbook.xml | grep -q 'state=' && fail "the split sheet is not visible"
exit 0
