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
