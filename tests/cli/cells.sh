#!/usr/bin/env bash
# tolvane-cli cells lists the cells of a workbook's first sheet; bad input gives one line on
# standard error and a non-zero exit code; a tall sheet costs about its output.
source "$(dirname "$0")/lib/common.sh"

small_book "$tmp/book.xlsx" || fail "zip"
out=$("$cli" cells "$tmp/book.xlsx") || fail "cells exited $?"
expected="A1='姓名
C1='姓名
D1='日期
E1='x
A2='张三
B2=TRUE
C2='#N/A
D2=45292
E2='#NULL!
A4='say \"hi\"\\ 	tab
B4=1+1"
[ "$out" = "$expected" ] || fail "cells gave:
$out"

# Bad input: one line on standard error, a non-zero exit code, nothing on standard output.
printf 'not a workbook' > "$tmp/text.xlsx"
head -c 300 "$tmp/book.xlsx" > "$tmp/truncated.xlsx"
for args in "$tmp/missing.xlsx" "$tmp/text.xlsx" "$tmp/truncated.xlsx" "" "$tmp/book.xlsx $tmp/book.xlsx"; do
  # shellcheck disable=SC2086
  "$cli" cells $args > "$tmp/out" 2> "$tmp/err"; rc=$?
  [ "$rc" -ne 0 ] || fail "cells $args succeeded"
  [ ! -s "$tmp/out" ] || fail "cells $args wrote to standard output"
  [ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "cells $args: expected one error line, got: $(cat "$tmp/err")"
done

# A large sheet costs about the text of its output: 65,536 rows of 16 numbers (the listing once
# held the whole model and a string per cell, 170 MB) are read within 150 MB of address space.
python3 -c '
print("<dimension ref=\"A1:P65536\"/><sheetData>" + ("<row>" + "<c><v>1</v></c>" * 16 + "</row>") * 65536 + "</sheetData>", end="")' \
  | sheet_book "$tmp/tall.xlsx" || fail "making the tall workbook"
( ulimit -v 150000; "$cli" cells "$tmp/tall.xlsx" > "$tmp/tall.txt" 2> "$tmp/err" ) || fail "cells of a tall sheet: $(cat "$tmp/err")"
[ "$(wc -l < "$tmp/tall.txt")" -eq 1048576 ] || fail "cells of a tall sheet: $(wc -l < "$tmp/tall.txt") lines"
[ "$(head -n 2 "$tmp/tall.txt" | tr '\n' ' ')$(tail -n 1 "$tmp/tall.txt")" = "A1=1 B1=1 P65536=1" ] || fail "cells of a tall sheet: wrong entries"
exit 0
