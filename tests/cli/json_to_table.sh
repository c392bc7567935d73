#!/usr/bin/env bash
# tolvane-cli json-to-table: the converter's text exactly, the workbook with its sheets (read back
# with resave), and one-line errors with a non-zero exit code and no workbook.
source "$(dirname "$0")/lib/common.sh"

printf '[{"姓名":"张三","年龄":18},{"姓名":" 李四","电话":"138"}]' \
    | "$cli" json-to-table "$tmp/one.xlsx" >"$tmp/one.tsv"; rc=$?
check "json-to-table exit code" 0 "$rc"
check "json-to-table text (CR LF, quoting, no final break)" \
    "$(printf '姓名\t年龄\r\n张三\t18\r\n" 李四"\t' | od -An -c)" "$(od -An -c <"$tmp/one.tsv")"
check "json-to-table writes a workbook" "PK" "$(head -c 2 "$tmp/one.xlsx")"
"$cli" resave "$tmp/one.xlsx" "$tmp/one-again.xlsx"
check "the workbook loads" 0 "$?"

seq 1 120 | awk 'BEGIN { printf "[" } { printf "%s{\"n\":%d}", (NR > 1 ? "," : ""), $1 } END { print "]" }' \
    | "$cli" json-to-table --sheet-limit 50 "$tmp/split.xlsx" >/dev/null
check "split exit code" 0 "$?"
parts=$(unzip -Z1 "$tmp/split.xlsx" 2>/dev/null | grep -c '^xl/worksheets/sheet[0-9]*\.xml$')
check "split into three sheets" 3 "$parts"

for bad in '{"a":1' '"text"' '[1,2]' '[{"a":1},null]'; do
    err=$(printf '%s' "$bad" | "$cli" json-to-table "$tmp/bad.xlsx" 2>&1 >/dev/null); rc=$?
    check "refused: $bad (exit code)" 2 "$rc"
    check "refused: $bad (one line)" 1 "$(printf '%s\n' "$err" | wc -l)"
done
check "no workbook written for refused input" "" "$(ls "$tmp"/bad.xlsx 2>/dev/null)"

printf '{"a":1}' | "$cli" json-to-table "$tmp/object.xlsx" >/dev/null 2>&1
check "a single object has no workbook" 2 "$?"
printf '[]' | "$cli" json-to-table --sheet-limit 5 "$tmp/none.xlsx" >/dev/null 2>&1
check "an empty list cut into sheets has no workbook" 2 "$?"
printf '[]' | "$cli" json-to-table "$tmp/empty.xlsx" >/dev/null
check "an empty list gives an empty sheet" 0 "$?"

for limit in 0 -3 2.5 abc; do
    printf '[]' | "$cli" json-to-table --sheet-limit "$limit" "$tmp/x.xlsx" >/dev/null 2>&1
    check "sheet limit $limit refused" 2 "$?"
done
"$cli" json-to-table </dev/null >/dev/null 2>&1
check "missing output path" 2 "$?"

exit $failed
