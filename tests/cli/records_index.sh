#!/usr/bin/env bash
# tolvane-cli records-index lists a records library as the search index JSON, with the scan types
# of its config.json (the default type when the file is missing or damaged), and fails with one
# line on standard error when the folder cannot be listed.
set -u
cli="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
lib="$tmp/electronic-records"
mkdir -p "$lib/张三/默认" "$lib/张三/其他" "$lib/李四" "$lib/用户10" "$lib/用户2"
for f in 第2页.jpg 第10页.JPG 第1页.png 说明.txt; do echo page > "$lib/张三/默认/$f"; done
echo page > "$lib/张三/其他/a.jpg"
echo page > "$lib/说明.txt"

# no config.json: the default type only
expected='[{"name":"李四","children":{"默认":[]}},{"name":"用户2","children":{"默认":[]}},{"name":"用户10","children":{"默认":[]}},{"name":"张三","children":{"默认":["第1页.png","第2页.jpg","第10页.JPG"]}}]'
out=$("$cli" records-index "$lib") || { echo "records-index failed"; exit 1; }
[ "$out" = "$expected" ] || { echo "unexpected index: $out"; exit 1; }
[ ! -e "$lib/config.json" ] || { echo "records-index wrote config.json"; exit 1; }

# the library's own types, in their order
printf '{"types":["其他","默认"]}' > "$lib/config.json"
out=$("$cli" records-index "$lib") || { echo "records-index failed with config"; exit 1; }
expected='[{"name":"李四","children":{"其他":[],"默认":[]}},{"name":"用户2","children":{"其他":[],"默认":[]}},{"name":"用户10","children":{"其他":[],"默认":[]}},{"name":"张三","children":{"其他":["a.jpg"],"默认":["第1页.png","第2页.jpg","第10页.JPG"]}}]'
[ "$out" = "$expected" ] || { echo "unexpected index with config: $out"; exit 1; }

# a damaged config.json counts as missing and is left alone
printf 'not json' > "$lib/config.json"
out=$("$cli" records-index "$lib") || { echo "records-index failed with damaged config"; exit 1; }
case "$out" in *'"其他"'*) echo "damaged config was used: $out"; exit 1 ;; esac
[ "$(cat "$lib/config.json")" = "not json" ] || { echo "config.json was changed"; exit 1; }

# a missing folder: non-zero exit and one line on standard error
err=$("$cli" records-index "$tmp/nowhere" 2>&1 >/dev/null); rc=$?
[ "$rc" -ne 0 ] || { echo "missing folder gave exit code 0"; exit 1; }
[ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || { echo "expected one error line, got: $err"; exit 1; }
"$cli" records-index 2>/dev/null && { echo "missing argument accepted"; exit 1; }
exit 0
