#!/usr/bin/python3
"""Writes the sample archives of the two extraction tools from our own invented data:

  assets/files/工作表数据提取_示例文件.zip   表格数据.xlsx (nine one-person form sheets) + 提取规则.json
  assets/files/文档表格数据提取_示例文件.zip  three application forms (.docx) + 提取规则.json

The people, addresses and e-mail addresses are made up; the photos are drawn here.
Needs Debian's python3-openpyxl and python3-docx. Usage: tools/make-extraction-samples.py
"""
import datetime
import io
import json
import os
import re
import struct
import zipfile
import zlib

import docx
from docx.enum.table import WD_TABLE_ALIGNMENT
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.oxml.ns import qn
from docx.oxml import OxmlElement
from docx.shared import Cm, Pt
import openpyxl
from openpyxl.styles import Alignment, Border, Font, Side

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "files")
FIXED_TIME = (2024, 1, 1, 0, 0, 0)

PEOPLE = [
    # name, gender, birth date, degree, major, school, e-mail, address
    ("林晓雨", "女", datetime.date(1996, 3, 14), "本科", "会计学", "江川财经学院", "xiaoyu.lin@example.com", "青州市东湖区柳岸路 12 号"),
    ("陈思远", "男", datetime.date(1994, 7, 2), "硕士", "计算机科学", "南屿理工大学", "siyuan.chen@example.com", "青州市西城区望江街 88 号"),
    ("周雅琴", "女", datetime.date(1998, 11, 23), "本科", "汉语言文学", "北岭师范学院", "yaqin.zhou@example.com", "白沙县新华路 5 号"),
    ("黄子轩", "男", datetime.date(1993, 1, 9), "大专", "物流管理", "青州职业技术学院", "zixuan.huang@example.com", "青州市南港区海棠巷 3 号"),
    ("吴梦瑶", "女", datetime.date(1997, 5, 30), "本科", "市场营销", "江川财经学院", "mengyao.wu@example.com", "临溪镇建设路 41 号"),
    ("郑浩然", "男", datetime.date(1995, 9, 17), "硕士", "土木工程", "南屿理工大学", "haoran.zheng@example.com", "青州市东湖区樱花大道 209 号"),
    ("孙丽华", "女", datetime.date(1992, 12, 5), "本科", "人力资源管理", "北岭师范学院", "lihua.sun@example.com", "白沙县滨河路 17 号"),
    ("马俊杰", "男", datetime.date(1999, 4, 21), "本科", "电子信息工程", "南屿理工大学", "junjie.ma@example.com", "青州市北苑区松林路 66 号"),
    ("何静怡", "女", datetime.date(1996, 8, 8), "硕士", "法学", "江川政法学院", "jingyi.he@example.com", "临溪镇青石街 9 号"),
]


def png(width, height, pixel):
    """A PNG drawn by `pixel(x, y) -> (r, g, b)`."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def placeholder_photo(background):
    """A passport-style placeholder: a grey head and shoulders on a coloured ground."""
    w, h = 120, 160
    def pixel(x, y):
        head = (x - 60) ** 2 + (y - 62) ** 2 <= 27 ** 2
        shoulders = y >= 100 and ((x - 60) / 50.0) ** 2 + ((y - 160) / 58.0) ** 2 <= 1.0
        return (236, 236, 236) if head or shoulders else background
    return png(w, h, pixel)


def fixed_zip(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, data)


def normalized_package(data):
    """The same package with fixed entry times, so that the output is reproducible, and
    without the library template's thumbnail picture (the samples hold only our own pictures)."""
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


def form_workbook():
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    thin = Side(style="thin", color="000000")
    border = Border(left=thin, right=thin, top=thin, bottom=thin)
    centred = Alignment(horizontal="center", vertical="center", wrap_text=True)
    for person in PEOPLE:
        name, gender, birth, degree, major, school, email, address = person
        ws = wb.create_sheet(name)
        for col in range(1, 16):
            ws.column_dimensions[openpyxl.utils.get_column_letter(col)].width = 7
        ws.row_dimensions[1].height = 30
        for r in range(2, 6):
            ws.row_dimensions[r].height = 22
        cells = [
            ("A1:O1", "表格模板"),
            ("A2:B2", "姓名"), ("C2:E2", name), ("F2:G2", "性别"), ("H2:J2", gender), ("K2:L2", "出生日期"), ("M2:O2", birth),
            ("A3:B3", "学历"), ("C3:E3", degree), ("F3:G3", "专业"), ("H3:J3", major), ("K3:L3", "毕业学校"), ("M3:O3", school),
            ("A4:E4", "邮箱"), ("F4:O4", email),
            ("A5:E5", "地址"), ("F5:O5", address),
        ]
        for ref, value in cells:
            ws.merge_cells(ref)
            first = ws[ref.split(":")[0]]
            first.value = value
            for row in ws[ref]:
                for c in row:
                    c.border = border
                    c.alignment = centred
            if isinstance(value, datetime.date):
                first.number_format = "yyyy/m/d"
        ws["A1"].font = Font(name="宋体", size=16, bold=True)
    wb.properties.creator = "Tolvane"
    wb.properties.created = datetime.datetime(2024, 1, 1)
    wb.properties.modified = datetime.datetime(2024, 1, 1)
    buffer = io.BytesIO()
    wb.save(buffer)
    return normalized_package(buffer.getvalue())


def set_cell_text(cell, text):
    paragraphs = text.split("\n")
    cell.paragraphs[0].text = paragraphs[0]
    for more in paragraphs[1:]:
        cell.add_paragraph(more)
    for p in cell.paragraphs:
        p.alignment = WD_ALIGN_PARAGRAPH.CENTER


def application_form(person, photo, extra):
    name, gender, birth, degree, major, school, email, address = person
    document = docx.Document()
    document.core_properties.author = "Tolvane"
    document.core_properties.created = datetime.datetime(2024, 1, 1)
    document.core_properties.modified = datetime.datetime(2024, 1, 1)
    title = document.add_paragraph()
    title.alignment = WD_ALIGN_PARAGRAPH.CENTER
    run = title.add_run("报名表")
    run.bold = True
    run.font.size = Pt(20)

    table = document.add_table(rows=11, cols=5)
    table.style = "Table Grid"
    table.alignment = WD_TABLE_ALIGNMENT.CENTER
    pairs = [
        ("姓名", name, "性别", gender),
        ("出生日期", birth.strftime("%Y年%m月%d日"), "民族", extra["nation"]),
        ("学历", degree, "政治面貌", extra["politics"]),
        ("专业", major, "毕业学校", school),
        ("联系电话", extra["phone"], "邮箱", email),
    ]
    for r, (l1, v1, l2, v2) in enumerate(pairs):
        for c, text in enumerate((l1, v1, l2, v2)):
            set_cell_text(table.cell(r, c), text)
    photo_cell = table.cell(0, 4).merge(table.cell(4, 4))
    photo_cell.paragraphs[0].alignment = WD_ALIGN_PARAGRAPH.CENTER
    photo_cell.paragraphs[0].add_run().add_picture(io.BytesIO(photo), width=Cm(2.5))
    wide = [
        ("联系地址", extra["contact"]),
        ("地址", address),
        ("工作经历", extra["work"]),
        ("个人特长", extra["skills"]),
        ("获奖情况", extra["awards"]),
        ("备注", extra["note"]),
    ]
    for i, (label, value) in enumerate(wide):
        r = 5 + i
        set_cell_text(table.cell(r, 0), label)
        merged = table.cell(r, 1).merge(table.cell(r, 4))
        set_cell_text(merged, value)
    buffer = io.BytesIO()
    document.save(buffer)
    return normalized_package(buffer.getvalue())


def main():
    os.makedirs(OUT, exist_ok=True)
    cell_rules = [{"cell": c, "title": t} for c, t in [
        ("C2", "姓名"), ("H2", "性别"), ("M2", "出生日期"), ("C3", "学历"),
        ("H3", "专业"), ("M3", "毕业学校"), ("F4", "邮箱"), ("F5", "地址")]]
    fixed_zip(os.path.join(OUT, "工作表数据提取_示例文件.zip"), [
        ("表格数据.xlsx", form_workbook()),
        ("提取规则.json", json.dumps(cell_rules, ensure_ascii=False, indent=2).encode("utf-8")),
    ])

    extras = [
        {"nation": "汉族", "politics": "群众", "phone": "139 0000 0001", "contact": "青州市东湖区柳岸路 12 号 3 单元",
         "work": "2018—2021 青州某贸易公司 出纳\n2021 至今 某会计师事务所 审计助理", "skills": "珠算、办公软件",
         "awards": "2019 年度优秀员工", "note": "无"},
        {"nation": "回族", "politics": "党员", "phone": "139 0000 0002", "contact": "青州市西城区望江街 88 号",
         "work": "2019 至今 某软件公司 开发工程师", "skills": "编程、摄影", "awards": "校级奖学金", "note": "可随时到岗"},
        {"nation": "汉族", "politics": "团员", "phone": "139 0000 0003", "contact": "白沙县新华路 5 号",
         "work": "2020 至今 白沙县第二中学 语文教师", "skills": "书法、朗诵", "awards": "县级教学能手", "note": "无"},
    ]
    colours = [(110, 160, 215), (200, 120, 120), (120, 180, 140)]
    entries = []
    for i in range(3):
        person = PEOPLE[i]
        entries.append((f"报名表_{person[0]}.docx", application_form(person, placeholder_photo(colours[i]), extras[i])))
    label_rules = [{"label": l, "strict": False} for l in ("姓名", "性别", "邮箱")]
    entries.append(("提取规则.json", json.dumps(label_rules, ensure_ascii=False, indent=2).encode("utf-8")))
    fixed_zip(os.path.join(OUT, "文档表格数据提取_示例文件.zip"), entries)
    print("wrote assets/files/工作表数据提取_示例文件.zip and assets/files/文档表格数据提取_示例文件.zip")


if __name__ == "__main__":
    main()
