#!/usr/bin/env bash
# tolvane-cli docx-tree over the shipped sample archive: the table tree of a document as HTML;
# bad input gives one line on standard error, in the screen's words, and a non-zero exit code.
source "$(dirname "$0")/lib/common.sh"

mkdir -p "$tmp/docs"
unzip -q "$assets/文档表格数据提取_示例文件.zip" -d "$tmp/docs" || fail "unzip docs sample"
form="$tmp/docs/报名表_林晓雨.docx"

# The title paragraph, then the form table with the photo spanning five rows.
"$cli" docx-tree "$form" > "$tmp/tree.html" || fail "docx-tree exit code"
grep -q '^<p>报名表</p><table><tr><td><p>姓名</p></td><td><p>林晓雨</p></td>' "$tmp/tree.html" || fail "docx-tree start: $(head -c 200 "$tmp/tree.html")"
grep -q '<td rowspan="5"><p><img src="data:image/png;base64,iVBORw0KGgo' "$tmp/tree.html" || fail "docx-tree photo cell"
[ "$(grep -o '<tr>' "$tmp/tree.html" | wc -l)" -eq 11 ] || fail "docx-tree row count"

# Bad input.
echo "no document" > "$tmp/bad.docx"
for args in "docx-tree $tmp/bad.docx" "docx-tree"; do
  # shellcheck disable=SC2086
  if "$cli" $args > /dev/null 2> "$tmp/err"; then fail "accepted: $args"; fi
  [ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "not one error line: $args: $(cat "$tmp/err")"
done
# A document that cannot be read is told in the screen's words, after its name.
"$cli" docx-tree "$tmp/bad.docx" > /dev/null 2> "$tmp/err"
grep -qF "$tmp/bad.docx 解析失败，请检查此文件是否是正确的 docx 格式文件，而不是只修改了文件后缀" "$tmp/err" \
  || fail "not the screen's message: docx-tree $tmp/bad.docx: $(cat "$tmp/err")"
echo "ok"
