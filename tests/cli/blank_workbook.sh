#!/usr/bin/env bash
# tolvane-cli blank-workbook writes a workbook without data rows: records reads it as an empty
# array and cells lists nothing.
source "$(dirname "$0")/lib/common.sh"

"$cli" blank-workbook "$tmp/blank.xlsx" || fail "blank-workbook"
[ "$("$cli" records "$tmp/blank.xlsx")" = "[]" ] || fail "blank workbook records"
[ -z "$("$cli" cells "$tmp/blank.xlsx")" ] || fail "blank workbook cells"
exit 0
