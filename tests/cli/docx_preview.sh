#!/usr/bin/env bash
# tolvane-cli docx-preview over a shipped sample document: the page count on standard output,
# one PNG per page in a folder (size from the page size and --dpi), one page into a file with
# --page, and bad input or options giving one line on standard error and a non-zero exit code.
set -u
cli="$1"
assets="$(cd "$(dirname "$0")/../../assets/files" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

unzip -q "$assets/文档表格数据提取_示例文件.zip" -d "$work/docs" || fail "unzip sample"
doc="$work/docs/报名表_林晓雨.docx"

# A folder of pages: the count printed equals the files written; the sample is letter size,
# 612 × 792 points.
pages=$("$cli" docx-preview "$doc" "$work/pages" --dpi 72 2>/dev/null) || fail "exit code"
[ "$pages" -ge 1 ] || fail "page count: '$pages'"
[ "$(ls "$work/pages" | wc -l)" -eq "$pages" ] || fail "files written: $(ls "$work/pages")"
[ -f "$work/pages/page-001.png" ] || fail "page-001.png missing"
size=$(python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(24); print(*struct.unpack('>II', d[16:24]))" "$work/pages/page-001.png")
[ "$size" = "612 792" ] || fail "page size at 72 dpi: $size"

# A rerun into a folder that holds the pages of an earlier, longer document: only this run's
# pages are left, replaced, and files that are not pages stay.
mkdir -p "$work/rerun"
for n in 001 002 003 004 005 012; do printf 'old' > "$work/rerun/page-$n.png"; done
printf 'keep' > "$work/rerun/notes.txt"
again=$("$cli" docx-preview "$doc" "$work/rerun" --dpi 72 2>/dev/null) || fail "rerun exit code"
expected=$( (for i in $(seq 1 "$again"); do printf 'page-%03d.png\n' "$i"; done; echo notes.txt) | sort)
[ "$(ls "$work/rerun" | sort)" = "$expected" ] || fail "rerun left: $(ls "$work/rerun")"
cmp -s "$work/rerun/page-001.png" "$work/pages/page-001.png" || fail "rerun: page 1 not replaced"
[ "$(cat "$work/rerun/notes.txt")" = keep ] || fail "rerun: other file changed"

# A run that fails while writing its pages (files limited to 1 KB, SIGXFSZ ignored so that the
# write fails) leaves nothing: no folder, no page; a folder there keeps what it held.
( trap '' XFSZ; ulimit -f 1; exec "$cli" docx-preview "$doc" "$work/failed" --dpi 150 ) >/dev/null 2>&1 \
  && fail "failed write: exit code 0"
[ -e "$work/failed" ] && fail "a failed run left $(ls -A "$work/failed")"
before=$(cd "$work/rerun" && md5sum * | sort)
( trap '' XFSZ; ulimit -f 1; exec "$cli" docx-preview "$doc" "$work/rerun" --dpi 150 ) >/dev/null 2>&1 \
  && fail "failed rerun: exit code 0"
[ "$(cd "$work/rerun" && md5sum * | sort)" = "$before" ] || fail "a failed rerun changed the folder"
[ -z "$(ls -A "$work" | grep staging)" ] || fail "staging folder left: $(ls -A "$work")"

# One page into a file, at twice the resolution.
"$cli" docx-preview "$doc" "$work/one.png" --page 1 --dpi 144 > "$work/out.txt" 2>/dev/null || fail "--page exit code"
size=$(python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(24); print(*struct.unpack('>II', d[16:24]))" "$work/one.png")
[ "$size" = "1224 1584" ] || fail "page size at 144 dpi: $size"
[ "$(cat "$work/out.txt")" = "$pages" ] || fail "count printed with --page"

# Errors: a page past the end, bad options, not a document, a missing file.
expect_error() {
  local what="$1"; shift
  "$cli" docx-preview "$@" > "$work/stdout" 2> "$work/stderr" && fail "$what: exit code 0"
  [ "$(grep -c 'tolvane-cli' "$work/stderr")" -eq 1 ] || fail "$what: $(cat "$work/stderr")"
  [ -s "$work/stdout" ] && fail "$what: printed $(cat "$work/stdout")"
  return 0
}
expect_error "page past the end" "$doc" "$work/x.png" --page 999
expect_error "dpi out of range" "$doc" "$work/dir" --dpi 5000
expect_error "page with a folder" "$doc" "$work/dir2" --page 1
expect_error "unknown option" "$doc" "$work/dir3" --zoom 2
printf 'not a package' > "$work/fake.docx"
expect_error "not a document" "$work/fake.docx" "$work/dir4"
expect_error "missing file" "$work/none.docx" "$work/dir5"
[ -e "$work/x.png" ] && fail "a file written on error"
echo "ok"
