#!/usr/bin/python3
"""Writes the sample archive of the workbook template generator from our own invented data:

  assets/files/表格模板生成_示例文件.zip
    表格模板.xlsx                 the form: one sheet "表格模板" over A1:O5 with placeholders
    表格文本数据.txt              the data as tab-separated UTF-8 text with CR LF line ends
    表格数据（注意是将表格的文本数据复制到Tolvane的文本框中）.xlsx   the same data as a workbook

The people, numbers and addresses are made up. The output is reproducible (fixed times).
Needs Debian's python3-openpyxl. Usage: tools/make-template-samples.py
"""
import datetime
import io
import os
import zipfile

import openpyxl
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "files", "表格模板生成_示例文件.zip")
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


def main():
    entries = [
        ("表格模板.xlsx", template()),
        ("表格文本数据.txt", data_text()),
        ("表格数据（注意是将表格的文本数据复制到Tolvane的文本框中）.xlsx", data_workbook()),
    ]
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with zipfile.ZipFile(OUT, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            info.flag_bits |= 0x800  # names are UTF-8
            z.writestr(info, data)
    print("wrote", os.path.relpath(OUT, ROOT))


if __name__ == "__main__":
    main()
