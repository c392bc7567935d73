#!/usr/bin/env bash
# tolvane-cli extract-cells over the shipped sample archive: the extraction result (read back with
# `cells`), the options, and bad input giving one line on standard error, in the screen's words,
# a non-zero exit code and no output.
source "$(dirname "$0")/lib/common.sh"

mkdir -p "$tmp/sheets"
unzip -q "$assets/工作表数据提取_示例文件.zip" -d "$tmp/sheets" || fail "unzip sheets sample"

# Nine rows, every option on by default.
"$cli" extract-cells "$tmp/sheets/表格数据.xlsx" "$tmp/sheets/提取规则.json" "$tmp/cells.xlsx" || fail "extract-cells exit code"
"$cli" cells "$tmp/cells.xlsx" > "$tmp/cells.txt" || fail "cells of result"
grep -qx "A1='序号" "$tmp/cells.txt" || fail "extract-cells: 序号 title"
grep -qx "J1='表名" "$tmp/cells.txt" || fail "extract-cells: 表名 title"
grep -qx "A10=9" "$tmp/cells.txt" || fail "extract-cells: ninth row"
grep -qx "B2='林晓雨" "$tmp/cells.txt" || fail "extract-cells: first name"
grep -qx "J2='林晓雨" "$tmp/cells.txt" || fail "extract-cells: first sheet name"
"$cli" extract-cells "$tmp/sheets/表格数据.xlsx" "$tmp/sheets/提取规则.json" "$tmp/bare.xlsx" --no-order --no-sheet-name --all-sheets || fail "extract-cells with options"
"$cli" cells "$tmp/bare.xlsx" > "$tmp/bare.txt"
grep -qx "A1='姓名" "$tmp/bare.txt" || fail "--no-order"
grep -q "^I1=" "$tmp/bare.txt" && fail "--no-sheet-name"

# Bad input.
echo "no document" > "$tmp/bad.docx"
echo '{"cell": "A1"}' > "$tmp/object.json"
printf '[{"cell": "c2", "title": "x"}]' > "$tmp/lower.json"
for args in "extract-cells $tmp/bad.docx $tmp/sheets/提取规则.json $tmp/x.xlsx" \
            "extract-cells $tmp/sheets/表格数据.xlsx $tmp/object.json $tmp/x.xlsx" \
            "extract-cells $tmp/sheets/表格数据.xlsx $tmp/lower.json $tmp/x.xlsx" \
            "extract-cells $tmp/sheets/表格数据.xlsx $tmp/sheets/提取规则.json $tmp/x.xlsx --bogus"; do
  # shellcheck disable=SC2086
  if "$cli" $args > /dev/null 2> "$tmp/err"; then fail "accepted: $args"; fi
  [ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "not one error line: $args: $(cat "$tmp/err")"
done
[ -e "$tmp/x.xlsx" ] && fail "a failed run wrote its output"

# The messages are the screen's words, after the file's name.
printf '[{"cell": "C2", "title": "姓名"}, {"cell": "D2", "title": "姓名"}]' > "$tmp/twice.json"
awk 'BEGIN { printf "["; for (i = 1; i <= 20000; i++) printf "%s{\"cell\": \"A1\", \"title\": \"t%d\"}", (i > 1 ? "," : ""), i; printf "]" }' > "$tmp/wide.json"
while IFS='|' read -r args expected; do
  # shellcheck disable=SC2086
  "$cli" $args > /dev/null 2> "$tmp/err" && fail "accepted: $args"
  grep -qF -- "$expected" "$tmp/err" || fail "'$args' should say '$expected', said: $(cat "$tmp/err")"
done <<MESSAGES
extract-cells $tmp/sheets/表格数据.xlsx $tmp/lower.json $tmp/x.xlsx|lower.json: 第1条规则：请输入正确的单元格坐标，如A1、B1等
extract-cells $tmp/sheets/表格数据.xlsx $tmp/twice.json $tmp/x.xlsx|twice.json: 第1条规则：列标题重复
extract-cells $tmp/sheets/表格数据.xlsx $tmp/object.json $tmp/x.xlsx|object.json: 导入失败，请检查导入的文件是否正确
extract-cells $tmp/bad.docx $tmp/sheets/提取规则.json $tmp/x.xlsx|bad.docx: 上传失败，请检查表格文件是否正确
extract-cells $tmp/sheets/表格数据.xlsx $tmp/wide.json $tmp/x.xlsx|wide.json: 提取规则过多：结果共 20002 列（其中规则 20000 列），超过一张工作表最多能容纳的 16384 列
MESSAGES
[ -e "$tmp/x.xlsx" ] && fail "a refused run wrote its output"
echo "ok"
