#!/usr/bin/env bash
# tolvane-cli docx-tree / extract-cells / extract-docx over the shipped sample archives: the
# table tree as HTML, the extraction results (read back with `cells`), the options, and bad
# input giving one line on standard error and a non-zero exit code.
set -u
cli="$1"
assets="$(cd "$(dirname "$0")/../../assets/files" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/sheets" "$work/docs"
unzip -q "$assets/工作表数据提取_示例文件.zip" -d "$work/sheets" || fail "unzip sheets sample"
unzip -q "$assets/文档表格数据提取_示例文件.zip" -d "$work/docs" || fail "unzip docs sample"
form="$work/docs/报名表_林晓雨.docx"

# docx-tree: the title paragraph, then the form table with the photo spanning five rows.
"$cli" docx-tree "$form" > "$work/tree.html" || fail "docx-tree exit code"
grep -q '^<p>报名表</p><table><tr><td><p>姓名</p></td><td><p>林晓雨</p></td>' "$work/tree.html" || fail "docx-tree start: $(head -c 200 "$work/tree.html")"
grep -q '<td rowspan="5"><p><img src="data:image/png;base64,iVBORw0KGgo' "$work/tree.html" || fail "docx-tree photo cell"
[ "$(grep -o '<tr>' "$work/tree.html" | wc -l)" -eq 11 ] || fail "docx-tree row count"

# extract-cells: nine rows, every option on by default.
"$cli" extract-cells "$work/sheets/表格数据.xlsx" "$work/sheets/提取规则.json" "$work/cells.xlsx" || fail "extract-cells exit code"
"$cli" cells "$work/cells.xlsx" > "$work/cells.txt" || fail "cells of result"
grep -qx "A1='序号" "$work/cells.txt" || fail "extract-cells: 序号 title"
grep -qx "J1='表名" "$work/cells.txt" || fail "extract-cells: 表名 title"
grep -qx "A10=9" "$work/cells.txt" || fail "extract-cells: ninth row"
grep -qx "B2='林晓雨" "$work/cells.txt" || fail "extract-cells: first name"
grep -qx "J2='林晓雨" "$work/cells.txt" || fail "extract-cells: first sheet name"
"$cli" extract-cells "$work/sheets/表格数据.xlsx" "$work/sheets/提取规则.json" "$work/bare.xlsx" --no-order --no-sheet-name --all-sheets || fail "extract-cells with options"
"$cli" cells "$work/bare.xlsx" > "$work/bare.txt"
grep -qx "A1='姓名" "$work/bare.txt" || fail "--no-order"
grep -q "^I1=" "$work/bare.txt" && fail "--no-sheet-name"

# extract-docx: three rows; the first picture as an in-cell picture with --first-image.
"$cli" extract-docx "$work/docs/提取规则.json" "$work/docs.xlsx" "$work"/docs/*.docx --first-image || fail "extract-docx exit code"
"$cli" cells "$work/docs.xlsx" > "$work/docs.txt"
grep -qx "E1='表格内第一张图片" "$work/docs.txt" || fail "extract-docx: picture column"
grep -qx "F1='文件名" "$work/docs.txt" || fail "extract-docx: file name column"
[ "$(grep -c '^E[234]=_xlfn.DISPIMG("ID_[0-9A-Z]*",1)$' "$work/docs.txt")" -eq 3 ] || fail "extract-docx: in-cell pictures: $(cat "$work/docs.txt")"
grep -qE "^D[234]='xiaoyu.lin@example.com$" "$work/docs.txt" || fail "extract-docx: e-mail"
"$cli" extract-docx "$work/docs/提取规则.json" "$work/twice.xlsx" "$form" "$form" --no-order --no-file-name || fail "extract-docx twice"
"$cli" cells "$work/twice.xlsx" > "$work/twice.txt"
grep -qx "A3='林晓雨" "$work/twice.txt" || fail "the same document twice gives two rows"

# Bad input.
echo "no document" > "$work/bad.docx"
echo '{"cell": "A1"}' > "$work/object.json"
printf '[{"cell": "c2", "title": "x"}]' > "$work/lower.json"
for args in "docx-tree $work/bad.docx" "docx-tree" \
            "extract-cells $work/bad.docx $work/sheets/提取规则.json $work/x.xlsx" \
            "extract-cells $work/sheets/表格数据.xlsx $work/object.json $work/x.xlsx" \
            "extract-cells $work/sheets/表格数据.xlsx $work/lower.json $work/x.xlsx" \
            "extract-cells $work/sheets/表格数据.xlsx $work/sheets/提取规则.json $work/x.xlsx --bogus" \
            "extract-docx $work/docs/提取规则.json $work/x.xlsx $work/bad.docx" \
            "extract-docx $work/docs/提取规则.json $work/x.xlsx"; do
  # shellcheck disable=SC2086
  if "$cli" $args > /dev/null 2> "$work/err"; then fail "accepted: $args"; fi
  [ "$(wc -l < "$work/err")" -eq 1 ] || fail "not one error line: $args: $(cat "$work/err")"
done
[ -e "$work/x.xlsx" ] && fail "a failed run wrote its output"
# A document that cannot be read is told in the screen's words, after its name.
for args in "docx-tree $work/bad.docx" "extract-docx $work/docs/提取规则.json $work/x.xlsx $work/bad.docx"; do
  # shellcheck disable=SC2086
  "$cli" $args > /dev/null 2> "$work/err"
  grep -qF "$work/bad.docx 解析失败，请检查此文件是否是正确的 docx 格式文件，而不是只修改了文件后缀" "$work/err" \
    || fail "not the screen's message: $args: $(cat "$work/err")"
done

# The messages are the screens' words, after the file's name.
printf '[{"cell": "C2", "title": "姓名"}, {"cell": "D2", "title": "姓名"}]' > "$work/twice.json"
awk 'BEGIN { printf "["; for (i = 1; i <= 20000; i++) printf "%s{\"cell\": \"A1\", \"title\": \"t%d\"}", (i > 1 ? "," : ""), i; printf "]" }' > "$work/wide.json"
awk 'BEGIN { printf "["; for (i = 1; i <= 20000; i++) printf "%s{\"label\": \"t%d\"}", (i > 1 ? "," : ""), i; printf "]" }' > "$work/wide-labels.json"
while IFS='|' read -r args expected; do
  # shellcheck disable=SC2086
  "$cli" $args > /dev/null 2> "$work/err" && fail "accepted: $args"
  grep -qF -- "$expected" "$work/err" || fail "'$args' should say '$expected', said: $(cat "$work/err")"
done <<MESSAGES
extract-cells $work/sheets/表格数据.xlsx $work/lower.json $work/x.xlsx|lower.json: 第1条规则：请输入正确的单元格坐标，如A1、B1等
extract-cells $work/sheets/表格数据.xlsx $work/twice.json $work/x.xlsx|twice.json: 第1条规则：列标题重复
extract-cells $work/sheets/表格数据.xlsx $work/object.json $work/x.xlsx|object.json: 导入失败，请检查导入的文件是否正确
extract-cells $work/bad.docx $work/sheets/提取规则.json $work/x.xlsx|bad.docx: 上传失败，请检查表格文件是否正确
extract-cells $work/sheets/表格数据.xlsx $work/wide.json $work/x.xlsx|wide.json: 提取规则过多：结果共 20002 列（其中规则 20000 列），超过一张工作表最多能容纳的 16384 列
extract-docx $work/wide-labels.json $work/x.xlsx $form|wide-labels.json: 提取规则过多：结果共 20002 列（其中规则 20000 列），超过一张工作表最多能容纳的 16384 列
extract-docx $work/object.json $work/x.xlsx $form|object.json: 导入失败，请检查导入的文件是否正确
MESSAGES
[ -e "$work/x.xlsx" ] && fail "a refused run wrote its output"
echo "ok"
