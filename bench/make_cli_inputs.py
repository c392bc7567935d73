#!/usr/bin/env python3
"""Writes the inputs of bench/cli_memory.sh into a folder:

  huge-sheet.xlsx          one sheet whose part inflates to about 1 GB: 2,000 rows of values,
                           then rows of formatted empty cells (as a sheet formatted far past
                           its data is)
  huge-sheet-damaged.xlsx  the same with the sheet's checksum wrong
  unused-entries.docx      a small document with 1,000 unused entries of 1 MB of zeros each
"""
import os
import sys
import zipfile

NS = ('xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
SHEET_BYTES = 1_000_000_000
# 64 columns, so that the rows stay within the 1,048,576 a sheet has.
COLUMNS = [chr(ord('A') + i) for i in range(26)] + ['A' + chr(ord('A') + i) for i in range(26)] + \
    ['B' + chr(ord('A') + i) for i in range(12)]


def workbook_parts():
    return {
        '[Content_Types].xml':
            '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
            '</Types>',
        '_rels/.rels':
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{REL}officeDocument" Target="xl/workbook.xml"/></Relationships>',
        'xl/workbook.xml':
            f'<?xml version="1.0" encoding="UTF-8"?><workbook {NS}><sheets>'
            '<sheet name="数据" sheetId="1" r:id="rId1"/></sheets></workbook>',
        'xl/_rels/workbook.xml.rels':
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{REL}worksheet" Target="worksheets/sheet1.xml"/>'
            f'<Relationship Id="rId2" Type="{REL}styles" Target="styles.xml"/></Relationships>',
        'xl/styles.xml':
            f'<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            '<fonts count="1"><font><sz val="11"/><name val="宋体"/></font></fonts>'
            '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>'
            '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
            '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
            '<cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
            '<xf numFmtId="0" fontId="0" fillId="1" borderId="0" xfId="0" applyFill="1"/></cellXfs></styleSheet>',
    }


def sheet_pieces():
    yield (f'<?xml version="1.0" encoding="UTF-8"?>\n<worksheet {NS}><sheetData>'
           '<row r="1">' + ''.join(f'<c r="{c}1" t="inlineStr"><is><t>列{c}</t></is></c>' for c in COLUMNS) + '</row>')
    written = 0
    row = 2
    while written < SHEET_BYTES:
        chunk = []
        for _ in range(2000):
            if row <= 2000:
                cells = ''.join(f'<c r="{c}{row}"><v>{row * 16 + i}</v></c>' for i, c in enumerate(COLUMNS))
            else:
                cells = ''.join(f'<c r="{c}{row}" s="1"/>' for c in COLUMNS)
            chunk.append(f'<row r="{row}">{cells}</row>')
            row += 1
        text = ''.join(chunk).encode()
        written += len(text)
        yield text
    yield '</sheetData></worksheet>'


def write_workbook(path):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        for name, text in workbook_parts().items():
            z.writestr(name, text)
        with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as sheet:
            for piece in sheet_pieces():
                sheet.write(piece.encode() if isinstance(piece, str) else piece)


def break_checksum(source, target, name):
    data = bytearray(open(source, 'rb').read())
    at = data.find(b'PK\x01\x02')
    while at >= 0:
        length = data[at + 28] | data[at + 29] << 8
        if data[at + 46:at + 46 + length] == name.encode():
            data[at + 16] ^= 1
            break
        at = data.find(b'PK\x01\x02', at + 4)
    open(target, 'wb').write(data)


def write_docx(path):
    w = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr('[Content_Types].xml',
                   '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
                   '</Types>')
        z.writestr('_rels/.rels',
                   '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'<Relationship Id="rId1" Type="{REL}officeDocument" Target="word/document.xml"/></Relationships>')
        z.writestr('word/document.xml',
                   f'<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="{w}"><w:body>'
                   '<w:tbl><w:tr><w:tc><w:p><w:r><w:t>姓名</w:t></w:r></w:p></w:tc></w:tr></w:tbl>'
                   '<w:p><w:r><w:t>正文</w:t></w:r></w:p></w:body></w:document>')
        zeros = bytes(1 << 20)
        for i in range(1000):
            z.writestr(f'unused/{i}.bin', zeros)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else '.'
    os.makedirs(folder, exist_ok=True)
    huge = os.path.join(folder, 'huge-sheet.xlsx')
    write_workbook(huge)
    break_checksum(huge, os.path.join(folder, 'huge-sheet-damaged.xlsx'), 'xl/worksheets/sheet1.xml')
    write_docx(os.path.join(folder, 'unused-entries.docx'))


if __name__ == '__main__':
    main()
