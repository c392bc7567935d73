#!/usr/bin/env bash
# tolvane-cli paste-table prints the parsed table as one JSON object: each row's entries in column
# order, then "__parsed_extra" when present, then "关键词" (unless the header has that column).
set -u
cli="$1"
fail=0
check() { # name, expected, actual
    if [ "$2" != "$3" ]; then
        printf '%s:\n  expected %s\n  got      %s\n' "$1" "$2" "$3"
        fail=1
    fi
}

out=$(printf '姓名\t电话\t姓名\r\n张三\t1\t张三丰\r\n"李·\r\n明"\t2\r\n王5\t3\t4\t5\r\n\r\n' | "$cli" paste-table)
check "duplicates, quotes, extra cells, CR LF" \
    '{"columns":["姓名","电话","姓名_1"],"rows":[{"姓名":"张三","电话":"1","姓名_1":"张三丰","关键词":"张三|zhangsan|zs"},{"姓名":"李·\r\n明","电话":"2","关键词":"李·\r\n明|li\r\nming|l\r\nm"},{"姓名":"王5","电话":"3","姓名_1":"4","__parsed_extra":["5"],"关键词":"王5|wang5|w5"}]}' \
    "$out"

out=$(printf '\n城市\t关键词\n北京\t旧\n\n上海\n' | "$cli" paste-table --key-column 城市)
check "key column option, header with 关键词" \
    '{"columns":["城市","关键词"],"rows":[{"城市":"北京","关键词":"北京|beijing|bj"},{"城市":"上海","关键词":"上海|shanghai|sh"}]}' \
    "$out"

out=$(printf 'a\n\n1\n' | "$cli" paste-table --keep-empty-lines)
check "empty lines kept" \
    '{"columns":["a"],"rows":[{"a":"","关键词":""},{"a":"1","关键词":""},{"a":"","关键词":""}]}' \
    "$out"

# Escapes: quotation mark, reverse solidus, control characters (short forms and \u00xx), DEL and
# characters outside the BMP as themselves, a byte that is not UTF-8 as U+FFFD.
out=$(printf 'h\na"b\\c\001\010\014\037\177\360\237\230\200\377\n' | "$cli" paste-table)
check "escapes" \
    $'{"columns":["h"],"rows":[{"h":"a\\"b\\\\c\\u0001\\b\\f\\u001f\x7f\xf0\x9f\x98\x80\xef\xbf\xbd","关键词":""}]}' \
    "$out"

# Input too large for the memory at hand: a message and exit code 4, not an abort, and nothing on
# standard output.
big=$(mktemp)
{ printf 'a\n'; head -c 20000000 /dev/zero | tr '\0' x; } >"$big"
out=$( (ulimit -v 150000; "$cli" paste-table <"$big" 2>&1 >/dev/null; echo "rc=$?") )
check "out of memory" $'tolvane-cli: 数据量过大，内存不足\nrc=4' "$out"
out=$( (ulimit -v 150000; "$cli" paste-table <"$big" 2>/dev/null | wc -c) )
check "out of memory writes nothing" 0 "$out"
rm -f "$big"

# Standard input is decoded alike from a pipe and from a file, small or large (more than a
# megabyte): the command drops the first byte order mark, the decoding a second one; each byte
# of an incomplete character gives U+FFFD, at the end of the text too.
text=$(mktemp)
{ printf '\xef\xbb\xbf\xef\xbb\xbfa\tb\r\n'; awk 'BEGIN { for (i = 1; i <= 70000; i++) printf "中文%05d\t\344\270x\r\n", i }'
  printf 'end\t\xe4\xb8'; } >"$text"
fromFile=$("$cli" paste-table <"$text")
fromPipe=$(cat "$text" | "$cli" paste-table)
check "large input from a file and from a pipe" "$fromPipe" "$fromFile"
case "$fromFile" in
    '{"columns":["a","b"],"rows":[{"a":"中文00001","b":"��x","关键词":""},{"a":"中文00002",'*'{"a":"中文70000","b":"��x","关键词":""},{"a":"end","b":"��","关键词":""}]}') ;;
    *) check "large input, first and last rows" "..." "${fromFile:0:80}...${fromFile: -80}" ;;
esac
check "small input ending inside a character" \
    '{"columns":["a","b"],"rows":[{"a":"中","b":"��x","关键词":""},{"a":"�","关键词":""}]}' \
    "$(printf 'a\tb\n中\t\xe4\xb8x\n\xe4' | "$cli" paste-table)"
rm -f "$text"

out=$(printf '' | "$cli" paste-table)
check "empty input" '{"columns":[],"rows":[]}' "$out"

"$cli" paste-table --no-such-option </dev/null >/dev/null 2>&1; rc=$?
check "unknown option exit code" 2 "$rc"
err=$("$cli" paste-table --no-such-option </dev/null 2>&1 >/dev/null)
check "unknown option message lines" 1 "$(printf '%s\n' "$err" | wc -l)"

exit $fail
