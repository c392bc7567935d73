#!/usr/bin/env bash
# tolvane-cli extract-docx over the shipped sample archive: the extraction result (read back with
# `cells`), the options, and bad input giving one line on standard error, in the screen's words,
# a non-zero exit code and no output.
source "$(dirname "$0")/lib/common.sh"

mkdir -p "$tmp/docs"
unzip -q "$assets/文档表格数据提取_示例文件.zip" -d "$tmp/docs" || fail "unzip docs sample"
form="$tmp/docs/报名表_林晓雨.docx"

# Three rows; the first picture as an in-cell picture with --first-image.
"$cli" extract-docx "$tmp/docs/提取规则.json" "$tmp/docs.xlsx" "$tmp"/docs/*.docx --first-image || fail "extract-docx exit code"
"$cli" cells "$tmp/docs.xlsx" > "$tmp/docs.txt"
grep -qx "E1='表格内第一张图片" "$tmp/docs.txt" || fail "extract-docx: picture column"
grep -qx "F1='文件名" "$tmp/docs.txt" || fail "extract-docx: file name column"
[ "$(grep -c '^E[234]=_xlfn.DISPIMG("ID_[0-9A-Z]*",1)$' "$tmp/docs.txt")" -eq 3 ] || fail "extract-docx: in-cell pictures: $(cat "$tmp/docs.txt")"
grep -qE "^D[234]='xiaoyu.lin@example.com$" "$tmp/docs.txt" || fail "extract-docx: e-mail"
"$cli" extract-docx "$tmp/docs/提取规则.json" "$tmp/twice.xlsx" "$form" "$form" --no-order --no-file-name || fail "extract-docx twice"
"$cli" cells "$tmp/twice.xlsx" > "$tmp/twice.txt"
grep -qx "A3='林晓雨" "$tmp/twice.txt" || fail "the same document twice gives two rows"

# Bad input.
echo "no document" > "$tmp/bad.docx"
echo '{"cell": "A1"}' > "$tmp/object.json"
for args in "extract-docx $tmp/docs/提取规则.json $tmp/x.xlsx $tmp/bad.docx" \
            "extract-docx $tmp/docs/提取规则.json $tmp/x.xlsx"; do
  # shellcheck disable=SC2086
  if "$cli" $args > /dev/null 2> "$tmp/err"; then fail "accepted: $args"; fi
  [ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "not one error line: $args: $(cat "$tmp/err")"
done
[ -e "$tmp/x.xlsx" ] && fail "a failed run wrote its output"
# A document that cannot be read is told in the screen's words, after its name.
args="extract-docx $tmp/docs/提取规则.json $tmp/x.xlsx $tmp/bad.docx"
# shellcheck disable=SC2086
"$cli" $args > /dev/null 2> "$tmp/err"
grep -qF "$tmp/bad.docx 解析失败，请检查此文件是否是正确的 docx 格式文件，而不是只修改了文件后缀" "$tmp/err" \
  || fail "not the screen's message: $args: $(cat "$tmp/err")"

# The messages are the screen's words, after the file's name.
awk 'BEGIN { printf "["; for (i = 1; i <= 20000; i++) printf "%s{\"label\": \"t%d\"}", (i > 1 ? "," : ""), i; printf "]" }' > "$tmp/wide-labels.json"
while IFS='|' read -r args expected; do
  # shellcheck disable=SC2086
  "$cli" $args > /dev/null 2> "$tmp/err" && fail "accepted: $args"
  grep -qF -- "$expected" "$tmp/err" || fail "'$args' should say '$expected', said: $(cat "$tmp/err")"
done <<MESSAGES
extract-docx $tmp/wide-labels.json $tmp/x.xlsx $form|wide-labels.json: 提取规则过多：结果共 20002 列（其中规则 20000 列），超过一张工作表最多能容纳的 16384 列
extract-docx $tmp/object.json $tmp/x.xlsx $form|object.json: 导入失败，请检查导入的文件是否正确
MESSAGES
[ -e "$tmp/x.xlsx" ] && fail "a refused run wrote its output"
echo "ok"
