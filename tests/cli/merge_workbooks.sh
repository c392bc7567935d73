#!/usr/bin/env bash
# tolvane-cli merge-workbooks: the first file whole, later sheets only with new names, a second
# file of the same name left out with a warning; bad input gives a clear line on stderr, a
# non-zero exit code and no output file.
source "$(dirname "$0")/lib/common.sh"
vis="$corpus/sheetjs_sheet_visibility.xlsx"   # sheets Visible, Hidden, VeryHidden

# bad input: one line, non-zero, nothing written
printf 'not a workbook' > "$tmp/bad.xlsx"
for args in "merge-workbooks $tmp/o.xlsx $vis $tmp/bad.xlsx" "merge-workbooks $tmp/o.xlsx"; do
  $cli $args >/dev/null 2>"$tmp/err" && fail "accepted: $args"
  [ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "expected one error line for '$args', got: $(cat "$tmp/err")"
  [ ! -e "$tmp/o.xlsx" ] || fail "output written for: $args"
done
# a file that is no workbook: the screen's words after the file's name
args="merge-workbooks $tmp/o.xlsx $vis $tmp/bad.xlsx"
$cli $args >/dev/null 2>"$tmp/err" && fail "accepted: $args"
grep -q "^tolvane-cli: $tmp/bad.xlsx: 上传失败，请检查表格文件是否正确" "$tmp/err" || fail "'$args' said: $(cat "$tmp/err")"

# first file whole, later sheets only with new names (the one-sheet file Hidden.xlsx comes
# from split-workbook)
"$cli" split-workbook "$vis" "$tmp/split.zip" || fail "split-workbook"
unzip -q -d "$tmp/parts" "$tmp/split.zip"
"$cli" merge-workbooks "$tmp/merged.xlsx" "$vis" "$tmp/parts/Hidden.xlsx" "$corpus/poi_49273.xlsx" || fail "merge-workbooks"
second=$(sheets "$corpus/poi_49273.xlsx")
[ "$(sheets "$tmp/merged.xlsx")" = "Visible,Hidden,VeryHidden,$second" ] || fail "merged sheets: $(sheets "$tmp/merged.xlsx")"

# a second file of the same name (another folder) is left out, as on the screen
mkdir -p "$tmp/a" "$tmp/b"
cp "$vis" "$tmp/a/成绩.xlsx"; cp "$corpus/poi_49273.xlsx" "$tmp/b/成绩.xlsx"
"$cli" merge-workbooks "$tmp/same.xlsx" "$tmp/a/成绩.xlsx" "$tmp/b/成绩.xlsx" 2>"$tmp/err" || fail "merge-workbooks with a repeated name"
[ "$(cat "$tmp/err")" = "tolvane-cli: warning: 文件名重复：成绩.xlsx" ] || fail "repeated name warning: $(cat "$tmp/err")"
[ "$(sheets "$tmp/same.xlsx")" = "Visible,Hidden,VeryHidden," ] || fail "the repeated file was merged: $(sheets "$tmp/same.xlsx")"
exit 0
