#!/usr/bin/env python3
"""Compares the document preview with LibreOffice Writer's rendering of the same documents.

    tools/compare-preview.py [--cli PATH] [--docs FOLDER] [--work FOLDER] [NAME ...]

Each .docx of the folder (default tests/data/corpus/docx) is converted to PDF by LibreOffice
headless (once; the PDFs are kept in the work folder and reused while they are newer than their
document) and laid out by `tolvane-cli docx-preview`. For each document the table gives both
page counts (pdfinfo and the preview's) and how alike page 1 looks: both first pages are
rasterised at 40 dpi (pdftoppm, and the preview at --dpi 40), reduced to a grid of 40 x 56 cells
holding the share of dark pixels in each, and the two grids are correlated (Pearson; 1 = the
same, 0 = unrelated). A summary follows: documents with the same page count, documents whose
page 1 correlates at 0.8 or more, and the median correlation.

Needs LibreOffice Writer and poppler-utils (scripts/setup --interop installs them). Not part
of the test run. Only the standard library is used.
"""

import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GRID_W, GRID_H = 40, 56
DPI = 40
ALIKE = 0.8


def read_png_gray(path):
    """The pixels of a non-interlaced 8-bit PNG as rows of grey levels (0-255)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG: " + path)
    pos, idat, width, height, depth, colour = 8, b"", 0, 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
            if depth != 8 or interlace:
                raise ValueError("unsupported PNG: " + path)
        elif kind == b"IDAT":
            idat += chunk
        elif kind == b"IEND":
            break
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        base = y * (stride + 1)
        kind = raw[base]
        line = bytearray(raw[base + 1:base + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 255
        previous = line
        if channels == 1:
            rows.append(list(line))
        elif channels == 2:
            rows.append(list(line[0::2]))
        else:
            rows.append([(line[i] * 299 + line[i + 1] * 587 + line[i + 2] * 114) // 1000
                         for i in range(0, stride, channels)])
    return rows


def read_pgm(path):
    """The pixels of a binary PGM (P5, 8-bit) as rows of grey levels."""
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    if fields[0] != b"P5":
        raise ValueError("not a binary PGM: " + path)
    width, height = int(fields[1]), int(fields[2])
    return [list(data[pos + y * width:pos + (y + 1) * width]) for y in range(height)]


def dark_grid(rows):
    """The share of dark pixels (below half grey) in each cell of a 40 x 56 grid."""
    height = len(rows)
    width = len(rows[0]) if rows else 0
    cells = [0.0] * (GRID_W * GRID_H)
    counts = [0] * (GRID_W * GRID_H)
    for y in range(height):
        gy = min(GRID_H - 1, y * GRID_H // height)
        row = rows[y]
        for x in range(width):
            gx = min(GRID_W - 1, x * GRID_W // width)
            k = gy * GRID_W + gx
            counts[k] += 1
            if row[x] < 128:
                cells[k] += 1
    return [c / n if n else 0.0 for c, n in zip(cells, counts)]


def correlation(a, b):
    ma, mb = sum(a) / len(a), sum(b) / len(b)
    cov = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    va = sum((x - ma) ** 2 for x in a)
    vb = sum((y - mb) ** 2 for y in b)
    if va == 0 or vb == 0:
        return 1.0 if va == vb else 0.0
    return cov / (va * vb) ** 0.5


def pdf_pages(pdf):
    out = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    raise ValueError("no page count in pdfinfo's output for " + pdf)


def convert(docs, names, work):
    """Converts the documents whose PDF is missing or older, in one LibreOffice run."""
    stale = []
    for name in names:
        pdf = os.path.join(work, name[:-5] + ".pdf")
        if not os.path.exists(pdf) or os.path.getmtime(pdf) < os.path.getmtime(os.path.join(docs, name)):
            stale.append(os.path.join(docs, name))
    if not stale:
        return
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        sys.exit("LibreOffice is not installed: scripts/setup --interop")
    profile = tempfile.mkdtemp(prefix="compare-preview-profile-")
    try:
        subprocess.run([soffice, "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
                        "--convert-to", "pdf", "--outdir", work] + stale,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=1800)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "tolvane-cli"))
    parser.add_argument("--docs", default=os.path.join(ROOT, "tests", "data", "corpus", "docx"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "compare-preview"))
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    for tool in ("pdfinfo", "pdftoppm"):
        if not shutil.which(tool):
            sys.exit(tool + " is not installed: scripts/setup --interop")
    os.makedirs(args.work, exist_ok=True)
    names = args.names or sorted(n for n in os.listdir(args.docs) if n.endswith(".docx"))
    convert(args.docs, names, args.work)

    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    results = []
    print("%-44s %6s %6s %6s" % ("document", "office", "ours", "page 1"))
    for name in names:
        stem = name[:-5]
        pdf = os.path.join(args.work, stem + ".pdf")
        ours_png = os.path.join(args.work, stem + ".ours.png")
        theirs = os.path.join(args.work, stem + ".office")
        office = pdf_pages(pdf) if os.path.exists(pdf) else None
        run = subprocess.run([args.cli, "docx-preview", os.path.join(args.docs, name), ours_png, "--page", "1",
                              "--dpi", str(DPI)], capture_output=True, text=True, env=env)
        ours = int(run.stdout.strip()) if run.returncode == 0 and run.stdout.strip().isdigit() else None
        likeness = None
        if office and ours:
            subprocess.run(["pdftoppm", "-gray", "-r", str(DPI), "-f", "1", "-l", "1", "-singlefile", pdf, theirs],
                           check=True)
            likeness = correlation(dark_grid(read_pgm(theirs + ".pgm")), dark_grid(read_png_gray(ours_png)))
        results.append((name, office, ours, likeness))
        print("%-44s %6s %6s %6s" % (stem[:44], office if office is not None else "-", ours if ours is not None else "-",
                                     "%.2f" % likeness if likeness is not None else "-"), flush=True)
    same = sum(1 for _, o, u, _ in results if o is not None and o == u)
    alike = sum(1 for *_, k in results if k is not None and k >= ALIKE)
    known = [k for *_, k in results if k is not None]
    print()
    print("same page count: %d/%d" % (same, len(results)))
    print("page 1 alike (>= %.1f): %d/%d" % (ALIKE, alike, len(results)))
    print("median likeness: %.2f" % (statistics.median(known) if known else 0.0))


if __name__ == "__main__":
    main()
