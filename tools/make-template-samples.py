#!/usr/bin/python3
"""Writes the sample archives of the two template generators from our own invented data:

  assets/files/文档模板生成_示例文件.zip
    文档模板.docx                 the document template: a centred title starting with {#loop}, a
                                  table of labels and tags (one of them {照片}), {#next}, a page
                                  break and a centred {/next}{/loop}
    表格数据.xlsx                 one sheet, 18 columns from 序号 to 照片, nine people, each 照片
                                  cell an in-cell picture (WPS cell images, shown by DISPIMG)
  assets/files/表格模板生成_示例文件.zip
    表格模板.xlsx                 the form: one sheet "表格模板" over A1:O5 with placeholders
    表格文本数据.txt              the data as tab-separated UTF-8 text with CR LF line ends
    表格数据（注意是将表格的文本数据复制到Tolvane的文本框中）.xlsx   the same data as a workbook

The people, numbers and addresses are made up; the photos are drawn here. The output is
reproducible (fixed times). Needs Debian's python3-openpyxl and python3-docx.
Usage: tools/make-template-samples.py
"""
import datetime
import hashlib
import io
import os
import re
import struct
import zipfile
import zlib

import docx
from docx.enum.table import WD_TABLE_ALIGNMENT
from docx.enum.text import WD_ALIGN_PARAGRAPH, WD_BREAK
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Cm, Pt
import openpyxl
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "files", "表格模板生成_示例文件.zip")
DOC_OUT = os.path.join(ROOT, "assets", "files", "文档模板生成_示例文件.zip")
FIXED_TIME = (2024, 1, 1, 0, 0, 0)
FIXED_DATE = datetime.datetime(2024, 1, 1)

TITLES = ["序号", "表名", "姓名", "性别", "出生日期", "民族", "籍贯", "政治面貌", "身份证号", "学历",
          "学位", "专业", "毕业学校", "毕业时间", "手机号码", "邮箱", "地址", "备注"]

# Invented people; identity numbers use the region 990000, which no real place has.
PEOPLE = [
    ("苏映雪", "女", "1997-02-11", "汉族", "青州", "群众", "990000199702110021", "本科", "学士", "财务管理",
     "江川财经学院", "2019-06", "13900000101", "yingxue.su@example.com", "青州市东湖区杏林路 18 号", ""),
    ("顾明哲", "男", "1993-10-05", "汉族", "白沙", "中共党员", "990000199310050037", "硕士", "硕士", "软件工程",
     "南屿理工大学", "2018-07", "13900000102", "mingzhe.gu@example.com", "青州市西城区观澜街 27 号", "已婚"),
    ("叶书瑶", "女", "1999-06-28", "回族", "临溪", "共青团员", "990000199906280048", "本科", "学士", "英语",
     "北岭外国语学院", "2021-06", "13900000103", "shuyao.ye@example.com", "临溪镇河畔路 6 号", ""),
    ("程远航", "男", "1995-01-17", "汉族", "青州", "群众", "990000199501170051", "大专", "", "机电一体化",
     "青州职业技术学院", "2015-07", "13900000104", "yuanhang.cheng@example.com", "青州市南港区船坞巷 11 号", ""),
    ("罗佳宁", "女", "1996-09-09", "壮族", "白沙", "中共党员", "990000199609090062", "本科", "学士", "新闻学",
     "北岭师范学院", "2018-06", "13900000105", "jianing.luo@example.com", "白沙县文昌路 73 号", ""),
    ("许嘉言", "男", "1992-04-30", "汉族", "江川", "群众", "990000199204300074", "博士", "博士", "材料科学",
     "南屿理工大学", "2020-12", "13900000106", "jiayan.xu@example.com", "青州市北苑区竹影路 5 号", "高级工程师"),
    ("唐语桐", "女", "1998-12-19", "汉族", "临溪", "共青团员", "990000199812190085", "本科", "学士", "视觉传达设计",
     "江川艺术学院", "2021-06", "13900000107", "yutong.tang@example.com", "临溪镇青禾街 22 号", ""),
    ("韩子墨", "男", "1994-07-07", "满族", "青州", "中共党员", "990000199407070093", "硕士", "硕士", "公共管理",
     "江川政法学院", "2019-06", "13900000108", "zimo.han@example.com", "青州市东湖区松风路 140 号", ""),
    ("沈知秋", "女", "1997-11-02", "汉族", "江川", "群众", "990000199711020105", "本科", "学士", "护理学",
     "江川医学院", "2020-07", "13900000109", "zhiqiu.shen@example.com", "江川市滨江路 9 号", ""),
]


def rows():
    """The table: titles, then one row per person whose 表名 is the person's name."""
    out = [TITLES]
    for i, p in enumerate(PEOPLE, start=1):
        name = p[0]
        out.append([str(i), name, name] + list(p[1:]))
    assert all(len(r) == len(TITLES) for r in out)
    return out


def fixed_package(wb):
    """The workbook's bytes with fixed entry times, so that the output is reproducible."""
    wb.properties.creator = "Tolvane"
    wb.properties.lastModifiedBy = "Tolvane"
    wb.properties.created = FIXED_DATE
    wb.properties.modified = FIXED_DATE
    raw = io.BytesIO()
    wb.save(raw)
    src = zipfile.ZipFile(io.BytesIO(raw.getvalue()))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for item in src.infolist():
            info = zipfile.ZipInfo(item.filename, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, src.read(item.filename))
    return out.getvalue()


def template():
    """The form: a merged title over A1:O1, then labels (two columns) and values (three columns)
    merged in pairs over rows 2 to 5; heights 30 and 26; widths for every column A to O."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "表格模板"
    thin = Side(style="thin", color="000000")
    box = Border(left=thin, right=thin, top=thin, bottom=thin)
    centre = Alignment(horizontal="center", vertical="center", wrap_text=True)
    label_fill = PatternFill("solid", fgColor="E8F4F2")
    body = Font(name="宋体", size=11)
    bold = Font(name="宋体", size=11, bold=True)

    ws.merge_cells("A1:O1")
    ws["A1"] = "个人信息登记表"
    ws["A1"].font = Font(name="黑体", size=16, bold=True)
    ws["A1"].alignment = centre

    # (label, placeholder) triples per row; the last two rows have one wide value each.
    layout = [
        [("姓名", "{姓名}"), ("性别", "{性别}"), ("出生日期", "{出生日期}")],
        [("学历", "{学历}"), ("专业", "{专业}"), ("毕业学校", "{毕业学校}")],
        [("邮箱", "{邮箱}")],
        [("地址", "{地址}")],
    ]
    for r, pairs in enumerate(layout, start=2):
        col = 1
        for i, (label, value) in enumerate(pairs):
            last_pair = i == len(pairs) - 1
            label_end = col + 1
            value_end = 15 if last_pair else label_end + 3
            ws.cell(row=r, column=col, value=label)
            ws.merge_cells(start_row=r, start_column=col, end_row=r, end_column=label_end)
            ws.cell(row=r, column=label_end + 1, value=value)
            ws.merge_cells(start_row=r, start_column=label_end + 1, end_row=r, end_column=value_end)
            for c in range(col, value_end + 1):
                cell = ws.cell(row=r, column=c)
                cell.border = box
                cell.alignment = centre
                cell.font = bold if c <= label_end else body
                if c <= label_end:
                    cell.fill = label_fill
            col = value_end + 1
        ws.row_dimensions[r].height = 26
    for c in range(1, 16):
        ws.cell(row=1, column=c).border = box
    ws.row_dimensions[1].height = 30
    widths = [6, 6, 7, 7, 7, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7]
    for c, w in enumerate(widths, start=1):
        ws.column_dimensions[openpyxl.utils.get_column_letter(c)].width = w
    return fixed_package(wb)


def data_text():
    return "".join("\t".join(r) + "\r\n" for r in rows()).encode("utf-8")


def data_workbook():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Sheet1"
    for r, values in enumerate(rows(), start=1):
        for c, v in enumerate(values, start=1):
            cell = ws.cell(row=r, column=c, value=v)
            cell.number_format = "@"  # every value is text, as it is pasted
    for c in range(1, len(TITLES) + 1):
        ws.column_dimensions[openpyxl.utils.get_column_letter(c)].width = 14
    ws.column_dimensions["I"].width = 22
    ws.column_dimensions["P"].width = 28
    ws.column_dimensions["Q"].width = 30
    return fixed_package(wb)


# ---- the document template sample ----------------------------------------------------------

# The spreadsheet's columns; the template also asks for 手机号码, which no column holds.
DOC_TITLES = ["序号", "姓名", "性别", "出生日期", "民族", "籍贯", "政治面貌", "身份证号", "学历", "学位",
              "专业", "毕业学校", "毕业时间", "邮箱", "地址", "工作单位", "备注", "照片"]
WORKPLACES = ["青州市财政局", "江川软件园", "临溪镇中心学校", "青州港务集团", "白沙县融媒体中心",
              "南屿新材料研究所", "江川设计工作室", "青州市行政服务中心", "江川市人民医院"]
PHOTO_COLOURS = [(120, 170, 210), (200, 150, 120), (150, 190, 140), (190, 160, 200), (220, 190, 120),
                 (130, 180, 180), (210, 140, 160), (160, 160, 210), (180, 200, 150)]
REL_CELL_IMAGE = "http://www.wps.cn/officeDocument/2020/cellImage"
CT_CELL_IMAGES = "application/vnd.wps-officedocument.cellimage+xml"


def png(width, height, pixel):
    """A PNG drawn by `pixel(x, y) -> (r, g, b)`."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def placeholder_photo(background):
    """A passport-style placeholder, 120 × 160: a light head and shoulders on a coloured ground."""
    def pixel(x, y):
        head = (x - 60) ** 2 + (y - 60) ** 2 <= 26 ** 2
        shoulders = y >= 98 and ((x - 60) / 52.0) ** 2 + ((y - 160) / 60.0) ** 2 <= 1.0
        return (240, 240, 240) if head or shoulders else background
    return png(120, 160, pixel)


def image_id(name):
    """The in-cell picture name of a person: "ID_" and 32 upper-case hexadecimal digits."""
    return "ID_" + hashlib.md5(("tolvane-sample-" + name).encode("utf-8")).hexdigest().upper()


def doc_rows():
    """Titles, then one row per person; 照片 holds the DISPIMG formula of the person's picture."""
    out = [DOC_TITLES]
    for i, p in enumerate(PEOPLE, start=1):
        (name, gender, birth, nation, origin, politics, ident, degree, title, major, school, graduated,
         _phone, email, address, note) = p
        out.append([i, name, gender, birth, nation, origin, politics, ident, degree, title, major, school,
                    graduated, email, address, WORKPLACES[i - 1], note, '=_xlfn.DISPIMG("%s",1)' % image_id(name)])
    assert all(len(r) == len(DOC_TITLES) for r in out)
    return out


def with_cell_images(package, photos):
    """The workbook package with the WPS cell-images part: one picture per person, each 照片
    cell's formula given its cached text result =DISPIMG("<name>",1)."""
    src = zipfile.ZipFile(io.BytesIO(package))
    parts = {item.filename: src.read(item.filename) for item in src.infolist()}
    order = [item.filename for item in src.infolist()]

    sheet = parts["xl/worksheets/sheet1.xml"].decode("utf-8")

    def cached(match):
        attrs, formula = match.group(1), match.group(2)
        name = re.search(r"ID_[0-9A-F]+", formula).group(0)
        attrs = re.sub(r'\s+t="[^"]*"', "", attrs)
        return '<c%s t="str"><f>%s</f><v>=DISPIMG("%s",1)</v></c>' % (attrs, formula, name)
    sheet, count = re.subn(r"<c([^>]*)><f>(_xlfn\.DISPIMG\([^<]*\))</f>(?:<v\s*/>|<v>[^<]*</v>)?</c>", cached, sheet)
    assert count == len(photos), count
    parts["xl/worksheets/sheet1.xml"] = sheet.encode("utf-8")

    images = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<etc:cellImages '
              'xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
              'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
              'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
              'xmlns:etc="http://www.wps.cn/officeDocument/2017/etCustomData">']
    rels = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">']
    for i, (name, data) in enumerate(photos, start=1):
        images.append(
            '<etc:cellImage><xdr:pic><xdr:nvPicPr><xdr:cNvPr id="%d" name="%s"/><xdr:cNvPicPr>'
            '<a:picLocks noChangeAspect="1"/></xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill>'
            '<a:blip r:embed="rId%d"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr>'
            '<a:xfrm><a:off x="0" y="0"/><a:ext cx="1143000" cy="1524000"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic></etc:cellImage>'
            % (i, image_id(name), i))
        rels.append('<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                    'relationships/image" Target="media/image%d.png"/>' % (i, i))
        parts["xl/media/image%d.png" % i] = data
        order.append("xl/media/image%d.png" % i)
    parts["xl/cellimages.xml"] = ("".join(images) + "</etc:cellImages>").encode("utf-8")
    parts["xl/_rels/cellimages.xml.rels"] = ("".join(rels) + "</Relationships>").encode("utf-8")
    order += ["xl/cellimages.xml", "xl/_rels/cellimages.xml.rels"]

    types = parts["[Content_Types].xml"].decode("utf-8")
    extra = '<Override PartName="/xl/cellimages.xml" ContentType="%s"/>' % CT_CELL_IMAGES
    if 'Extension="png"' not in types:
        extra = '<Default Extension="png" ContentType="image/png"/>' + extra
    parts["[Content_Types].xml"] = types.replace("</Types>", extra + "</Types>").encode("utf-8")
    wb_rels = parts["xl/_rels/workbook.xml.rels"].decode("utf-8")
    wb_rels = wb_rels.replace("</Relationships>", '<Relationship Id="rIdCellImages" Type="%s" Target="cellimages.xml"/>'
                              "</Relationships>" % REL_CELL_IMAGE)
    parts["xl/_rels/workbook.xml.rels"] = wb_rels.encode("utf-8")

    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name in order:
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, parts[name])
    return out.getvalue()


def doc_data_workbook():
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Sheet1"
    for r, values in enumerate(doc_rows(), start=1):
        for c, v in enumerate(values, start=1):
            cell = ws.cell(row=r, column=c, value=v)
            if r > 1 and DOC_TITLES[c - 1] == "身份证号":
                cell.number_format = "@"
        if r > 1:
            ws.row_dimensions[r].height = 90
    for c in range(1, len(DOC_TITLES) + 1):
        ws.column_dimensions[openpyxl.utils.get_column_letter(c)].width = 12
    for letter, width in (("H", 22), ("N", 28), ("O", 30), ("P", 20), ("R", 16)):
        ws.column_dimensions[letter].width = width
    photos = [(p[0], placeholder_photo(PHOTO_COLOURS[i])) for i, p in enumerate(PEOPLE)]
    return with_cell_images(fixed_package(wb), photos)


def cell_text(cell, text, bold=False):
    paragraph = cell.paragraphs[0]
    paragraph.alignment = WD_ALIGN_PARAGRAPH.CENTER
    run = paragraph.add_run(text)
    run.bold = bold
    run.font.size = Pt(10.5)


def shade(cell, fill):
    properties = cell._tc.get_or_add_tcPr()
    shading = OxmlElement("w:shd")
    shading.set(qn("w:val"), "clear")
    shading.set(qn("w:color"), "auto")
    shading.set(qn("w:fill"), fill)
    properties.append(shading)


def document_template():
    document = docx.Document()
    section = document.sections[0]
    section.page_width, section.page_height = Cm(21), Cm(29.7)
    section.left_margin = section.right_margin = Cm(2.2)
    section.top_margin = section.bottom_margin = Cm(2.2)
    normal = document.styles["Normal"]
    normal.font.name = "宋体"
    normal.element.rPr.rFonts.set(qn("w:eastAsia"), "宋体")
    normal.font.size = Pt(10.5)

    title = document.add_paragraph()
    title.alignment = WD_ALIGN_PARAGRAPH.CENTER
    title.add_run("{#loop}")
    heading = title.add_run("个人信息登记表")
    heading.bold = True
    heading.font.size = Pt(18)

    # Labels and tags; the last column holds the photo over the first five rows.
    layout = [
        ("序号", "{序号}", "姓名", "{姓名}"),
        ("性别", "{性别}", "民族", "{民族}"),
        ("出生日期", "{出生日期}", "籍贯", "{籍贯}"),
        ("政治面貌", "{政治面貌}", "手机号码", "{手机号码}"),
        ("学历", "{学历}", "学位", "{学位}"),
        ("专业", "{专业}", "毕业时间", "{毕业时间}"),
        ("毕业学校", "{毕业学校}", None, None),
        ("身份证号", "{身份证号}", None, None),
        ("邮箱", "{邮箱}", None, None),
        ("地址", "{地址}", None, None),
        ("工作单位", "{工作单位}", None, None),
        ("备注", "{备注}", None, None),
    ]
    table = document.add_table(rows=len(layout), cols=5)
    table.style = "Table Grid"
    table.alignment = WD_TABLE_ALIGNMENT.CENTER
    widths = [Cm(2.6), Cm(4.2), Cm(2.6), Cm(3.6), Cm(3.6)]
    for r, (label, tag, label2, tag2) in enumerate(layout):
        row = table.rows[r]
        row.height = Cm(0.9)
        for c, width in enumerate(widths):
            row.cells[c].width = width
        cell_text(row.cells[0], label, bold=True)
        shade(row.cells[0], "E8F4F2")
        if label2 is None:
            merged = row.cells[1].merge(row.cells[4])
            cell_text(merged, tag)
        else:
            cell_text(row.cells[1], tag)
            cell_text(row.cells[2], label2, bold=True)
            shade(row.cells[2], "E8F4F2")
            cell_text(row.cells[3], tag2)
    photo = table.cell(0, 4).merge(table.cell(5, 4))
    cell_text(photo, "{照片}")

    document.add_paragraph("{#next}")
    document.add_paragraph().add_run().add_break(WD_BREAK.PAGE)
    end = document.add_paragraph("{/next}{/loop}")
    end.alignment = WD_ALIGN_PARAGRAPH.CENTER

    properties = document.core_properties
    properties.author = "Tolvane"
    properties.last_modified_by = "Tolvane"
    properties.created = FIXED_DATE
    properties.modified = FIXED_DATE
    properties.revision = 1
    raw = io.BytesIO()
    document.save(raw)
    return normalized_document(raw.getvalue())


def normalized_document(data):
    """The package with fixed entry times and without the library template's thumbnail."""
    src = zipfile.ZipFile(io.BytesIO(data))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for item in src.infolist():
            if item.filename == "docProps/thumbnail.jpeg":
                continue
            content = src.read(item.filename)
            if item.filename == "_rels/.rels":
                content = re.sub(rb'<Relationship [^>]*Target="docProps/thumbnail.jpeg"[^>]*/>', b"", content)
            info = zipfile.ZipInfo(item.filename, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, content)
    return out.getvalue()


def write_archive(path, entries):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            info.flag_bits |= 0x800  # names are UTF-8
            z.writestr(info, data)
    print("wrote", os.path.relpath(path, ROOT))


def main():
    entries = [
        ("表格模板.xlsx", template()),
        ("表格文本数据.txt", data_text()),
        ("表格数据（注意是将表格的文本数据复制到Tolvane的文本框中）.xlsx", data_workbook()),
    ]
    write_archive(OUT, entries)
    write_archive(DOC_OUT, [("文档模板.docx", document_template()), ("表格数据.xlsx", doc_data_workbook())])


if __name__ == "__main__":
    main()
