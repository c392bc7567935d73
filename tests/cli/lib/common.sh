# Shared setup of the command line test scripts, sourced by each of them (it lies in a folder of
# its own so that it is not run as a test): the program under test from the first argument, a
# temporary folder removed on exit, `fail`, `check`, the paths of the test material and a few
# helpers that read or make workbooks.
set -u
cli="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
tests="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
corpus="$tests/data/corpus/xlsx"
assets="$(cd "$tests/../assets/files" && pwd)"
[ -d "$corpus" ] || { echo "corpus not found: $corpus"; exit 1; }

# Stops the script at the first failed check.
fail() { echo "FAIL: $*"; exit 1; }

# Notes a differing value and goes on; the script ends with `exit $failed`.
failed=0
check() { # name, expected, actual
  if [ "$2" != "$3" ]; then
    printf '%s:\n  expected %s\n  got      %s\n' "$1" "$2" "$3"
    failed=1
  fi
}

# The sheet names of a workbook in tab order, each followed by a comma.
sheets() { unzip -p "$1" xl/workbook.xml | grep -o '<sheet [^>]*' | sed -E 's/.* name="([^"]*)".*/\1/' | tr '\n' ',' ; }

# Writes to $1 a small workbook made part by part: repeated and empty titles, a date, a boolean,
# an error, #NULL!, a formula, an escaped text, an empty row.
small_book() {
  local pkg="$tmp/small_book"
  rm -rf "$pkg"
  mkdir -p "$pkg/_rels" "$pkg/xl/_rels" "$pkg/xl/worksheets"
  cat > "$pkg/[Content_Types].xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>
XML
  cat > "$pkg/_rels/.rels" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>
XML
  cat > "$pkg/xl/workbook.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="名单" sheetId="1" r:id="rId1"/></sheets></workbook>
XML
  cat > "$pkg/xl/_rels/workbook.xml.rels" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>
XML
  cat > "$pkg/xl/styles.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><fonts count="1"><font><sz val="11"/><name val="宋体"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf/></cellStyleXfs><cellXfs count="2"><xf xfId="0"/><xf numFmtId="14" xfId="0" applyNumberFormat="1"/></cellXfs></styleSheet>
XML
  cat > "$pkg/xl/sharedStrings.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>姓名</t></si><si><t>张三</t></si><si><t>say "hi"\ 	tab</t></si></sst>
XML
  cat > "$pkg/xl/worksheets/sheet1.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1:E4"/><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="s"><v>0</v></c><c r="D1" t="inlineStr"><is><t>日期</t></is></c><c r="E1" t="inlineStr"><is><t>x</t></is></c></row>
<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2" t="b"><v>1</v></c><c r="C2" t="e"><v>#N/A</v></c><c r="D2" s="1"><v>45292</v></c><c r="E2" t="e"><v>#NULL!</v></c></row>
<row r="3"><c r="A3" s="1"/></row>
<row r="4"><c r="A4" t="s"><v>2</v></c><c r="B4"><f>1+1</f><v>2</v></c></row>
</sheetData></worksheet>
XML
  (cd "$pkg" && zip -q -X -r "$1" '[Content_Types].xml' _rels xl)
}

# Writes to $1 a workbook of one sheet S whose worksheet element holds the markup read from
# standard input.
sheet_book() {
  python3 -c '
import sys, zipfile
path, sheet = sys.argv[1], sys.stdin.read()
ns = "http://schemas.openxmlformats.org/"
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", "<Types xmlns=\"%spackage/2006/content-types\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>" % ns)
    z.writestr("_rels/.rels", "<Relationships xmlns=\"%spackage/2006/relationships\"><Relationship Id=\"rId1\" Type=\"%sofficeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>" % (ns, ns))
    z.writestr("xl/workbook.xml", "<workbook xmlns=\"%sspreadsheetml/2006/main\" xmlns:r=\"%sofficeDocument/2006/relationships\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>" % (ns, ns))
    z.writestr("xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"%spackage/2006/relationships\"><Relationship Id=\"rId1\" Type=\"%sofficeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>" % (ns, ns))
    z.writestr("xl/worksheets/sheet1.xml", "<worksheet xmlns=\"%sspreadsheetml/2006/main\">%s</worksheet>" % (ns, sheet))
' "$1"
}
