#!/usr/bin/env bash
# tolvane-cli table-to-json and json-to-table: the converters' texts exactly, the workbook with
# its sheets (read back with resave), and one-line errors with a non-zero exit code.
set -u
cli="$1"
fail=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
check() { # name, expected, actual
    if [ "$2" != "$3" ]; then
        printf '%s:\n  expected %s\n  got      %s\n' "$1" "$2" "$3"
        fail=1
    fi
}

out=$(printf '姓名\t电话\t姓名\r\n张三\t1\t张三丰\r\n李四\t2\t\t多\r\n' | "$cli" table-to-json --compact)
check "table-to-json compact" \
    '[{"姓名":"张三","电话":"1","姓名_1":"张三丰"},{"姓名":"李四","电话":"2","姓名_1":"","__parsed_extra":["多"]}]' \
    "$out"

out=$(printf 'a\n"x\ty"\n' | "$cli" table-to-json | od -An -c | tr -s ' ')
check "table-to-json indented, escapes, final line break" \
    "$(printf '[\n  {\n    "a": "x\\ty"\n  }\n]\n' | od -An -c | tr -s ' ')" "$out"

out=$(printf 'a\n\n1\n' | "$cli" table-to-json --keep-empty-lines --compact)
check "table-to-json keeps empty lines" '[{"a":""},{"a":"1"},{"a":""}]' "$out"

out=$(printf 'h\na"b\\c\001\010\014\037\177\360\237\230\200\377\n' | "$cli" table-to-json --compact)
check "table-to-json escapes" \
    $'[{"h":"a\\"b\\\\c\\u0001\\b\\f\\u001f\x7f\xf0\x9f\x98\x80\xef\xbf\xbd"}]' "$out"

out=$(printf '' | "$cli" table-to-json --compact)
check "table-to-json empty input" '[]' "$out"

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
sheets=$(unzip -Z1 "$tmp/split.xlsx" 2>/dev/null | grep -c '^xl/worksheets/sheet[0-9]*\.xml$')
check "split into three sheets" 3 "$sheets"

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
"$cli" table-to-json --nope </dev/null >/dev/null 2>&1
check "unknown option" 2 "$?"

exit $fail
