#!/usr/bin/env bash
# tolvane-cli's exit code tells what kind of failure stopped a command: 2 bad input, 3 a file
# that cannot be read or written, 4 memory running out; --help lists them.
set -u
cli="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail=0
corpus="$(cd "$(dirname "$0")/.." && pwd)/data/corpus/xlsx"
good="$corpus/sheetjs_sheet_visibility.xlsx"
[ -f "$good" ] || { echo "corpus not found: $good"; exit 1; }
printf 'not a workbook' > "$tmp/bad.xlsx"
printf 'a\n' > "$tmp/names.tsv"
# A large paste: more than the memory the command is given below.
{ printf 'a\n'; head -c 20000000 /dev/zero | tr '\0' x; } > "$tmp/big.txt"

# expected code | what | command (run with bash -c; $cli, $tmp, $good at hand)
cases=(
  "0|a command that succeeds|\"\$cli\" records \"\$good\""
  "2|an unknown command|\"\$cli\" no-such-command"
  "2|a missing argument|\"\$cli\" records"
  "2|a file that is no workbook|\"\$cli\" records \"\$tmp/bad.xlsx\""
  "2|refused JSON|printf '[1]' | \"\$cli\" json-to-table \"\$tmp/out.xlsx\""
  "2|refused sheet names|printf '当前表名\t修改后表名\nVisible\tX\nHidden\tX\n' > \"\$tmp/clash.tsv\"; \"\$cli\" rename-sheets \"\$good\" \"\$tmp/clash.tsv\" \"\$tmp/out.xlsx\""
  "3|an input file that does not exist|\"\$cli\" records \"\$tmp/missing.xlsx\""
  "3|an input that is a folder|\"\$cli\" split-workbook \"\$tmp\" \"\$tmp/out.zip\""
  "3|an output in a folder that does not exist|\"\$cli\" split-workbook \"\$good\" \"\$tmp/no/such/out.zip\""
  "3|a JSON output that cannot be written|printf '[{\"a\":1}]' | \"\$cli\" json-to-table \"\$tmp/no/such/out.xlsx\""
  "4|out of memory|ulimit -v 150000; \"\$cli\" paste-table < \"\$tmp/big.txt\""
)
for entry in "${cases[@]}"; do
  IFS='|' read -r expected what command <<< "$entry"
  cli="$cli" tmp="$tmp" good="$good" bash -c "$command" >/dev/null 2>"$tmp/err"; rc=$?
  if [ "$rc" != "$expected" ]; then
    printf '%s: expected exit code %s, got %s (%s)\n' "$what" "$expected" "$rc" "$(head -c 300 "$tmp/err")"
    fail=1
  fi
  if [ "$expected" != 0 ] && [ "$(wc -l < "$tmp/err")" -lt 1 ]; then
    printf '%s: no message on standard error\n' "$what"
    fail=1
  fi
done
[ ! -e "$tmp/out.xlsx" ] && [ ! -e "$tmp/out.zip" ] || { echo "a failed command wrote its output"; fail=1; }

help=$("$cli" --help)
for line in '  2  bad input' '  3  a file or folder could not be opened, read or written' '  4  out of memory' '  5  the program itself failed'; do
  case "$help" in
    *"$line"*) ;;
    *) printf -- '--help does not list: %s\n' "$line"; fail=1 ;;
  esac
done
exit $fail
