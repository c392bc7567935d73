#!/usr/bin/python3
"""Draws scan-like pages of Chinese forms with their true text, for measuring and testing the
built-in text recognition.

Four kinds of page (household register card, diploma, labour contract, certificate of
employment) are filled with invented people: names, addresses, dates, 18-digit id numbers with
a valid check character, phone numbers. Each page is drawn in one of two fonts, then made to
look scanned: a tinted paper, a slight rotation, blur, grain, a few specks, JPEG compression.

  tools/make-ocr-pages.py pages OUTDIR [--count N] [--seed S] [--dpi D]
      A4 pages (1654 x 2339 px at 200 dpi), NAME.jpg and NAME.txt (the text, one printed line a
      line, fields of one row separated by two spaces), cycling through kinds and fonts.
  tools/make-ocr-pages.py fixtures
      The small pages kept in tests/data/ocr (part of a page each, one of them upside down).

Needs Debian's python3-pil and fonts-noto-cjk. The same seed gives the same pages.
"""
import argparse
import io
import os
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONT_DIR = "/usr/share/fonts/opentype/noto"
# Simplified Chinese faces inside the collections.
FONTS = {
    "sans": (os.path.join(FONT_DIR, "NotoSansCJK-Regular.ttc"), "Noto Sans CJK SC"),
    "serif": (os.path.join(FONT_DIR, "NotoSerifCJK-Regular.ttc"), "Noto Serif CJK SC"),
}
FONT_BOLD = {
    "sans": os.path.join(FONT_DIR, "NotoSansCJK-Bold.ttc"),
    "serif": os.path.join(FONT_DIR, "NotoSerifCJK-Bold.ttc"),
}

SURNAMES = "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤"
GIVEN = "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红建国志海燕文斌辉晓梅鹏飞宇浩然欣怡子涵梓轩雨彤思远佳琪博文俊杰诗涵一鸣丹凤立新春生秋实冬雪德胜家豪婉清嘉怡振东永康"
PLACES = [
    ("河北省", "石家庄市", ["长安区", "桥西区", "新华区"]),
    ("江苏省", "苏州市", ["姑苏区", "吴中区", "相城区"]),
    ("浙江省", "杭州市", ["西湖区", "上城区", "拱墅区"]),
    ("广东省", "广州市", ["天河区", "越秀区", "海珠区"]),
    ("四川省", "成都市", ["锦江区", "青羊区", "武侯区"]),
    ("湖北省", "武汉市", ["江岸区", "武昌区", "洪山区"]),
    ("山东省", "济南市", ["历下区", "市中区", "槐荫区"]),
    ("河南省", "郑州市", ["金水区", "中原区", "二七区"]),
    ("陕西省", "西安市", ["雁塔区", "碑林区", "莲湖区"]),
    ("福建省", "福州市", ["鼓楼区", "台江区", "仓山区"]),
]
AREA_CODES = {"河北省": "1301", "江苏省": "3205", "浙江省": "3301", "广东省": "4401", "四川省": "5101",
              "湖北省": "4201", "山东省": "3701", "河南省": "4101", "陕西省": "6101", "福建省": "3501"}
STREETS = ["建设北大街", "人民路", "解放路", "中山大道", "文化路", "和平街", "新华路", "长江路", "滨河东路", "学府路"]
COMMUNITIES = ["幸福小区", "阳光花园", "锦绣家园", "翠苑", "梧桐苑", "金色港湾"]
SCHOOLS = ["华东理工学院", "西南师范学院", "北方工业大学", "东南财经学院", "中原农业大学"]
MAJORS = ["计算机科学与技术", "会计学", "汉语言文学", "机械设计制造及其自动化", "市场营销", "土木工程"]
COMPANIES = ["恒通贸易有限公司", "明德会计师事务所", "远航物流有限公司", "新源建设工程有限公司", "启明科技有限公司"]
JOBS = ["销售专员", "会计", "行政助理", "软件工程师", "项目经理", "仓库管理员"]
DEPARTMENTS = ["财务部", "销售部", "行政部", "技术部", "采购部"]
EDUCATION = ["大学本科", "大学专科", "高中", "硕士研究生"]
MARRIAGE = ["已婚", "未婚"]
NATIONS = ["汉", "汉", "汉", "回", "满", "壮"]
RELATIONS = ["户主", "妻", "夫", "长子", "长女", "次子"]
CN_DIGITS = "〇一二三四五六七八九"


def id_check(body):
    weights = [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2]
    total = sum(int(c) * w for c, w in zip(body, weights))
    return "10X98765432"[total % 11]


class Person:
    def __init__(self, rng):
        self.surname = rng.choice(SURNAMES)
        self.name = self.surname + "".join(rng.choice(GIVEN) for _ in range(rng.choice([1, 2, 2])))
        self.sex = rng.choice(["男", "女"])
        self.birth = (rng.randint(1960, 2003), rng.randint(1, 12), rng.randint(1, 28))
        self.province, self.city, districts = rng.choice(PLACES)
        self.district = rng.choice(districts)
        self.street = rng.choice(STREETS)
        self.address = "%s%s%s%s%d号" % (self.province, self.city, self.district, self.street, rng.randint(1, 399))
        if rng.random() < 0.6:
            self.address += "%s%d栋%d单元%d室" % (rng.choice(COMMUNITIES), rng.randint(1, 30), rng.randint(1, 6),
                                              rng.randint(1, 32) * 100 + rng.randint(1, 4))
        area = AREA_CODES[self.province] + "%02d" % rng.randint(2, 9)
        seq = "%02d%d" % (rng.randint(0, 99), rng.randint(0, 9) // 2 * 2 + (1 if self.sex == "男" else 0))
        body = area + "%04d%02d%02d" % self.birth + seq
        self.id = body + id_check(body)
        self.phone = "1" + rng.choice("3589") + "".join(rng.choice("0123456789") for _ in range(9))


def date_text(d):
    return "%d年%02d月%02d日" % d


def cn_date(d):
    year = "".join(CN_DIGITS[int(c)] for c in str(d[0]))

    def small(n):
        if n < 10:
            return CN_DIGITS[n]
        tens, ones = divmod(n, 10)
        return ("" if tens == 1 else CN_DIGITS[tens]) + "十" + (CN_DIGITS[ones] if ones else "")
    return "%s年%s月%s日" % (year, small(d[1]), small(d[2]))


def random_date(rng, y0, y1):
    return (rng.randint(y0, y1), rng.randint(1, 12), rng.randint(1, 28))


# A page is a list of items laid out from the top: ("title", text), ("row", [fields]),
# ("para", text) (wrapped), ("gap", lines), ("right", text) (right aligned).
def household(rng):
    p = Person(rng)
    head = Person(rng) if rng.random() < 0.3 else p
    moved = random_date(rng, 1995, 2015)
    origin_prov, origin_city, _ = rng.choice(PLACES)
    return "table", [
        ("title", "常住人口登记卡"),
        ("row", ["户主姓名：" + head.name, "与户主关系：" + ("户主" if head is p else rng.choice(RELATIONS[1:]))]),
        ("row", ["姓名：" + p.name, "性别：" + p.sex, "民族：" + rng.choice(NATIONS)]),
        ("row", ["出生日期：" + date_text(p.birth), "出生地：" + p.province + p.city]),
        ("row", ["公民身份号码：" + p.id]),
        ("row", ["住址：" + p.address]),
        ("row", ["籍贯：" + origin_prov + origin_city, "婚姻状况：" + rng.choice(MARRIAGE)]),
        ("row", ["文化程度：" + rng.choice(EDUCATION), "职业：" + rng.choice(JOBS)]),
        ("row", ["何时由何地迁来本址：" + date_text(moved) + "由" + origin_prov + origin_city + "迁来"]),
        ("row", ["登记日期：" + date_text(random_date(rng, 2016, 2024))]),
    ]


def diploma(rng):
    p = Person(rng)
    start = rng.randint(2010, 2020)
    head = Person(rng)
    school = rng.choice(SCHOOLS)
    number = "1%04d%d%04d%06d" % (rng.randint(1000, 9999), rng.randint(1, 5), start + 4, rng.randint(1, 999999))
    return "plain", [
        ("title", "毕业证书"),
        ("gap", 1),
        ("para", "学生%s，性别%s，%s生，于%d年09月至%d年06月在本校%s专业四年制本科学习，修完教学计划规定的全部课程，"
                 "成绩合格，准予毕业。" % (p.name, p.sex, date_text(p.birth), start, start + 4, rng.choice(MAJORS))),
        ("gap", 1),
        ("row", ["公民身份号码：" + p.id]),
        ("row", ["证书编号：" + number]),
        ("row", ["校名：" + school, "校（院）长：" + head.name]),
        ("gap", 1),
        ("right", cn_date((start + 4, 6, rng.randint(20, 30)))),
    ]


def contract(rng):
    boss, worker = Person(rng), Person(rng)
    company = rng.choice(["上海", "北京", "天津", "重庆"]) + rng.choice(COMPANIES)
    begin = random_date(rng, 2018, 2024)
    return "plain", [
        ("title", "劳动合同书"),
        ("row", ["甲方（用人单位）：" + company]),
        ("row", ["法定代表人：" + boss.name]),
        ("row", ["地址：" + boss.address]),
        ("row", ["乙方（劳动者）：" + worker.name, "性别：" + worker.sex]),
        ("row", ["身份证号码：" + worker.id]),
        ("row", ["户籍地址：" + worker.address]),
        ("row", ["联系电话：" + worker.phone]),
        ("para", "根据《中华人民共和国劳动法》及有关法律法规，甲乙双方在平等自愿、协商一致的基础上签订本合同。"),
        ("para", "第一条 合同期限自%s起至%s止。" % (date_text(begin), date_text((begin[0] + 3, begin[1], begin[2])))),
        ("para", "第二条 乙方的工作岗位为%s，月工资为人民币%d元。" % (rng.choice(JOBS), rng.randint(30, 200) * 100)),
        ("gap", 1),
        ("row", ["甲方（盖章）：", "乙方（签字）："]),
        ("row", ["签订日期：" + date_text(begin)]),
    ]


def certificate(rng):
    p = Person(rng)
    contact = Person(rng)
    place, city, districts = rng.choice(PLACES)
    org = city + rng.choice(districts) + rng.choice(COMPANIES)
    return "plain", [
        ("title", "在职证明"),
        ("gap", 1),
        ("para", "兹证明%s同志，公民身份号码%s，自%d年%02d月起在我单位工作，现任%s%s职务。" % (
            p.name, p.id, rng.randint(2005, 2020), rng.randint(1, 12), rng.choice(DEPARTMENTS), rng.choice(JOBS))),
        ("para", "特此证明。"),
        ("gap", 1),
        ("row", ["单位名称：" + org]),
        ("row", ["单位地址：" + contact.address]),
        ("row", ["联系人：" + contact.name, "联系电话：" + contact.phone]),
        ("gap", 1),
        ("right", date_text(random_date(rng, 2020, 2024))),
    ]


KINDS = [("household", household), ("diploma", diploma), ("contract", contract), ("certificate", certificate)]


def wrap(draw, text, font, width):
    lines, line = [], ""
    for ch in text:
        if draw.textlength(line + ch, font=font) > width and line:
            # keep closing punctuation with the line before it
            if ch in "，。、；：）》":
                line += ch
                ch = ""
            lines.append(line)
            line = ch
        else:
            line += ch
    if line:
        lines.append(line)
    return lines


def render(style, items, face, size, dpi):
    """Draws the page clean (black on white, grey image) and returns it with its lines."""
    width, height = size
    page = Image.new("L", size, 255)
    draw = ImageDraw.Draw(page)
    px = dpi / 72.0
    body = ImageFont.truetype(FONTS[face][0], int(12 * px), index=2)
    title = ImageFont.truetype(FONT_BOLD[face], int(22 * px), index=2)
    margin = int(0.9 * dpi)
    inner = width - 2 * margin
    line_h = int(12 * px * 1.9)
    y = int(0.9 * dpi)
    truth = []
    rows_top = None
    row_lines = []
    for kind, value in items:
        if kind == "title":
            w = draw.textlength(value, font=title)
            draw.text(((width - w) / 2, y), value, font=title, fill=0)
            truth.append(value)
            y += int(22 * px * 2.2)
        elif kind == "gap":
            y += line_h * value
        elif kind == "para":
            for line in wrap(draw, value, body, inner):
                draw.text((margin, y), line, font=body, fill=0)
                truth.append(line)
                y += line_h
        elif kind == "right":
            w = draw.textlength(value, font=body)
            draw.text((width - margin - w, y), value, font=body, fill=0)
            truth.append(value)
            y += line_h
        elif kind == "row":
            pad = int(line_h * 0.35) if style == "table" else 0
            if style == "table" and rows_top is None:
                rows_top = y
                row_lines.append(y)
            y += pad
            cell = inner / len(value) if len(value) > 1 else inner
            # fields of a row that do not fit their cell share the width by their length
            if len(value) > 1 and any(draw.textlength(v, font=body) > cell - 0.2 * dpi for v in value):
                lengths = [draw.textlength(v, font=body) + 0.4 * dpi for v in value]
                starts = [sum(lengths[:i]) for i in range(len(value))]
            else:
                starts = [i * cell for i in range(len(value))]
            for i, field in enumerate(value):
                draw.text((margin + 0.12 * dpi + starts[i], y), field, font=body, fill=0)
                if style == "table" and i > 0:
                    x = margin + starts[i]
                    draw.line([(x, y - pad), (x, y + line_h - pad + pad)], fill=0, width=max(2, dpi // 100))
            truth.append("  ".join(v for v in value if v))
            y += line_h - pad + pad
            if style == "table":
                row_lines.append(y)
    if style == "table" and rows_top is not None:
        lw = max(2, dpi // 100)
        for ly in row_lines:
            draw.line([(margin, ly), (width - margin, ly)], fill=0, width=lw)
        draw.line([(margin, rows_top), (margin, row_lines[-1])], fill=0, width=lw)
        draw.line([(width - margin, rows_top), (width - margin, row_lines[-1])], fill=0, width=lw)
    return page, truth


def scanned(page, rng, rotation=0):
    """Makes a clean page look scanned: paper tint, ink, slight skew, blur, grain, specks."""
    skew = rng.uniform(-1.5, 1.5)
    page = page.rotate(skew, resample=Image.BICUBIC, fillcolor=255)
    page = page.filter(ImageFilter.GaussianBlur(rng.uniform(0.5, 0.9)))
    noise = Image.effect_noise(page.size, rng.uniform(18, 30))  # grey around 128
    middle = Image.new("L", page.size, 128)
    grain = ImageChops.subtract(noise, middle)  # the part above the middle, the rest clipped
    dark = ImageChops.subtract(middle, noise)
    page = ImageChops.subtract(ImageChops.add(page, grain), dark)
    draw = ImageDraw.Draw(page)
    for _ in range(rng.randint(20, 60)):
        x, y = rng.randrange(page.size[0]), rng.randrange(page.size[1])
        r = rng.uniform(0.8, 2.2)
        draw.ellipse([x - r, y - r, x + r, y + r], fill=rng.randint(40, 120))
    paper = (rng.randint(238, 252), rng.randint(234, 248), rng.randint(220, 240))
    ink = (rng.randint(10, 40), rng.randint(10, 40), rng.randint(25, 60))
    colour = Image.merge("RGB", [page.point(lambda v, p=p, i=i: i + (p - i) * v // 255) for p, i in zip(paper, ink)])
    if rotation:
        colour = colour.rotate(rotation, expand=True)
    return colour


def save_jpeg(image, path, dpi):
    image.save(path, "JPEG", quality=82, dpi=(dpi, dpi))


def make_pages(out, count, seed, dpi):
    os.makedirs(out, exist_ok=True)
    size = (round(8.27 * dpi), round(11.69 * dpi))
    for n in range(count):
        rng = random.Random(seed * 1000 + n)
        kind, build = KINDS[n % len(KINDS)]
        face = ["sans", "serif"][(n // len(KINDS)) % 2]
        style, items = build(rng)
        page, truth = render(style, items, face, size, dpi)
        name = "%02d-%s-%s" % (n + 1, kind, face)
        save_jpeg(scanned(page, rng), os.path.join(out, name + ".jpg"), dpi)
        with open(os.path.join(out, name + ".txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(truth) + "\n")
        print(name)


def make_fixtures():
    out = os.path.join(ROOT, "tests", "data", "ocr")
    os.makedirs(out, exist_ok=True)
    dpi = 200
    size = (round(8.27 * dpi), round(11.69 * dpi))
    # (file, kind, face, seed, rows kept from the top, quarter turns of the scan)
    wanted = [
        ("household-sans", household, "sans", 11, 6, 0),
        ("certificate-serif", certificate, "serif", 12, 6, 0),
        ("contract-upside-down", contract, "sans", 13, 5, 180),
    ]
    for name, build, face, seed, keep, rotation in wanted:
        rng = random.Random(seed)
        style, items = build(rng)
        page, truth = render(style, items[:keep], face, size, dpi)
        # only the part of the page that holds the text, to keep the files small
        bottom = ImageChops.invert(page).getbbox()[3]
        page = page.crop((0, int(0.6 * dpi), page.size[0], min(page.size[1], bottom + int(0.35 * dpi))))
        page = page.resize((page.size[0] * 3 // 4, page.size[1] * 3 // 4), Image.LANCZOS)
        scan = scanned(page, rng, rotation)
        save_jpeg(scan, os.path.join(out, name + ".jpg"), dpi * 3 // 4)
        with open(os.path.join(out, name + ".txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(truth) + "\n")
        print(name, scan.size)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="what", required=True)
    pages = sub.add_parser("pages")
    pages.add_argument("out")
    pages.add_argument("--count", type=int, default=16)
    pages.add_argument("--seed", type=int, default=1)
    pages.add_argument("--dpi", type=int, default=200)
    sub.add_parser("fixtures")
    args = parser.parse_args()
    if args.what == "pages":
        make_pages(args.out, args.count, args.seed, args.dpi)
    else:
        make_fixtures()


if __name__ == "__main__":
    main()
