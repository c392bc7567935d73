#!/usr/bin/env bash
# tolvane-cli split-workbook, merge-workbooks, split-sheet, merge-sheets and rename-sheets:
# outputs hold the expected sheets; bad input gives a clear line on stderr, a non-zero exit
# code and no output file; warnings go to stderr.
set -u
cli="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
corpus="$(cd "$(dirname "$0")/.." && pwd)/data/corpus/xlsx"
[ -d "$corpus" ] || { echo "corpus not found: $corpus"; exit 1; }
vis="$corpus/sheetjs_sheet_visibility.xlsx"   # sheets Visible, Hidden, VeryHidden
fail() { echo "FAIL: $*"; exit 1; }
sheets() { unzip -p "$1" xl/workbook.xml | grep -o '<sheet [^>]*' | sed -E 's/.* name="([^"]*)".*/\1/' | tr '\n' ',' ; }

# bad input: one line, non-zero, nothing written
printf 'not a workbook' > "$tmp/bad.xlsx"
for args in "split-workbook $tmp/bad.xlsx $tmp/o.zip" "merge-workbooks $tmp/o.xlsx $vis $tmp/bad.xlsx" \
            "split-sheet $tmp/bad.xlsx --header-row 1 --match a $tmp/o.xlsx" "merge-sheets $tmp/bad.xlsx $tmp/o.xlsx" \
            "rename-sheets $tmp/bad.xlsx --list" "split-sheet $vis --header-row x --match a $tmp/o.xlsx" \
            "merge-sheets $vis" "rename-sheets $vis $tmp/o.xlsx" "merge-workbooks $tmp/o.xlsx"; do
  $cli $args >/dev/null 2>"$tmp/err" && fail "accepted: $args"
  [ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "expected one error line for '$args', got: $(cat "$tmp/err")"
  [ ! -e "$tmp/o.zip" ] && [ ! -e "$tmp/o.xlsx" ] || fail "output written for: $args"
done

# split-workbook: one entry per sheet in tab order
"$cli" split-workbook "$vis" "$tmp/split.zip" || fail "split-workbook"
[ "$(unzip -Z1 "$tmp/split.zip" | tr '\n' ',')" = "Visible.xlsx,Hidden.xlsx,VeryHidden.xlsx," ] || fail "entries: $(unzip -Z1 "$tmp/split.zip")"
unzip -q -d "$tmp/parts" "$tmp/split.zip"
[ "$(sheets "$tmp/parts/Hidden.xlsx")" = "Hidden," ] || fail "Hidden.xlsx holds $(sheets "$tmp/parts/Hidden.xlsx")"
unzip -p "$tmp/parts/Hidden.xlsx" xl/workbook.xml | grep -q 'state=' && fail "the split sheet is not visible"

# merge-workbooks: first file whole, later sheets only with new names
"$cli" merge-workbooks "$tmp/merged.xlsx" "$vis" "$tmp/parts/Hidden.xlsx" "$corpus/poi_49273.xlsx" || fail "merge-workbooks"
second=$(sheets "$corpus/poi_49273.xlsx")
[ "$(sheets "$tmp/merged.xlsx")" = "Visible,Hidden,VeryHidden,$second" ] || fail "merged sheets: $(sheets "$tmp/merged.xlsx")"

# split-sheet: warnings on stderr, result still written
"$cli" split-sheet "$vis" --header-row 1 --match '' "$tmp/s.xlsx" 2>"$tmp/err" || fail "split-sheet with empty match"
grep -q "匹配项无内容" "$tmp/err" || fail "no warning for the empty match: $(cat "$tmp/err")"
[ "$(sheets "$tmp/s.xlsx")" = "原表," ] || fail "split-sheet sheets: $(sheets "$tmp/s.xlsx")"

# merge-sheets: one sheet Sheet1
"$cli" merge-sheets "$vis" "$tmp/m.xlsx" --first-sheet-widths || fail "merge-sheets"
[ "$(sheets "$tmp/m.xlsx")" = "Sheet1," ] || fail "merge-sheets sheets: $(sheets "$tmp/m.xlsx")"

# rename-sheets: the list, filled in, renames; a clash refuses and writes nothing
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

# merge-workbooks: a second file of the same name (another folder) is left out, as on the screen
mkdir -p "$tmp/a" "$tmp/b"
cp "$vis" "$tmp/a/成绩.xlsx"; cp "$corpus/poi_49273.xlsx" "$tmp/b/成绩.xlsx"
"$cli" merge-workbooks "$tmp/same.xlsx" "$tmp/a/成绩.xlsx" "$tmp/b/成绩.xlsx" 2>"$tmp/err" || fail "merge-workbooks with a repeated name"
[ "$(cat "$tmp/err")" = "tolvane-cli: warning: 文件名重复：成绩.xlsx" ] || fail "repeated name warning: $(cat "$tmp/err")"
[ "$(sheets "$tmp/same.xlsx")" = "Visible,Hidden,VeryHidden," ] || fail "the repeated file was merged: $(sheets "$tmp/same.xlsx")"

# a file that is no workbook: the screens' words after the file's name
for args in "split-workbook $tmp/bad.xlsx $tmp/o.zip" "merge-workbooks $tmp/o.xlsx $vis $tmp/bad.xlsx" \
            "split-sheet $tmp/bad.xlsx --header-row 1 --match a $tmp/o.xlsx" "merge-sheets $tmp/bad.xlsx $tmp/o.xlsx" \
            "rename-sheets $tmp/bad.xlsx --list"; do
  $cli $args >/dev/null 2>"$tmp/err" && fail "accepted: $args"
  grep -q "^tolvane-cli: $tmp/bad.xlsx: 上传失败，请检查表格文件是否正确" "$tmp/err" || fail "'$args' said: $(cat "$tmp/err")"
done
exit 0
