#!/usr/bin/env bash
# tolvane-cli table-to-json: the converter's text exactly (repeated titles, extra fields, escapes,
# empty lines, empty input) and a refused option with a non-zero exit code.
source "$(dirname "$0")/lib/common.sh"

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

"$cli" table-to-json --nope </dev/null >/dev/null 2>&1
check "unknown option" 2 "$?"

exit $failed
