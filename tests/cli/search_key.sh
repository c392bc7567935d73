#!/usr/bin/env bash
# tolvane-cli search-key prints the search key of each argument, one per line.
set -u
cli="$1"
fail=0
out=$("$cli" search-key 张三 李·明 王5 Tom 银行 '' 行长)
expected=$(printf '%s\n' '张三|zhangsan|zs' '李·明|liming|lm' '王5|wang5|w5' 'Tom|Tom|Tom' \
    '银行|yinhang|yh' '' '行长|hangzhang|hz')
if [ "$out" != "$expected" ]; then
    printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$out"
    fail=1
fi
"$cli" search-key >/dev/null 2>&1; rc=$?
if [ "$rc" -ne 2 ]; then
    echo "no argument gave exit code $rc"
    fail=1
fi
exit $fail
