#!/usr/bin/python3
"""Character error rate and time of `tolvane-cli ocr` on generated scan-like form pages.

  bench/ocr_accuracy.py CLI [--pages DIR] [--count N] [--seed S]

Draws N A4 pages at 200 dpi with tools/make-ocr-pages.py (into DIR when given and empty, else a
temporary folder), runs the whole `CLI ocr PAGE` process on each, one after the other, and
prints per page: the character error rate against the page's true text (edit distance over the
true length, spaces and line breaks left out on both sides, boxes taken in the order printed),
the wall time, the processor time (user and system) and the peak memory of the process. Ends with
the totals. The machine's load average is printed too: on a shared machine the wall time
follows it.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def distance(a, b):
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (ca != cb)))
        previous = current
    return previous[-1]


def squeeze(text):
    return "".join(text.split())


def run(cli, page):
    start = time.monotonic()
    process = subprocess.Popen([cli, "ocr", page], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.monotonic() - start
    out, err = process.stdout.read(), process.stderr.read()
    process.stdout.close()
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit("%s failed: %s" % (page, err.decode("utf-8", "replace")))
    return json.loads(out.decode("utf-8")), elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("cli")
    parser.add_argument("--pages")
    parser.add_argument("--count", type=int, default=16)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    folder = args.pages or tempfile.mkdtemp(prefix="ocr-pages-")
    os.makedirs(folder, exist_ok=True)
    if not any(name.endswith(".jpg") for name in os.listdir(folder)):
        subprocess.run([os.path.join(ROOT, "tools", "make-ocr-pages.py"), "pages", folder,
                        "--count", str(args.count), "--seed", str(args.seed)], check=True, stdout=subprocess.DEVNULL)
    pages = sorted(name[:-4] for name in os.listdir(folder) if name.endswith(".jpg"))

    print("load average at start: %.2f %.2f %.2f" % os.getloadavg())
    print("%-24s %7s %7s %8s %8s %9s" % ("page", "chars", "CER %", "time s", "cpu s", "peak MB"))
    total_chars = total_edits = 0
    times, cpus, peaks = [], [], []
    for name in pages:
        truth = squeeze(open(os.path.join(folder, name + ".txt"), encoding="utf-8").read())
        boxes, elapsed, cpu, peak = run(args.cli, os.path.join(folder, name + ".jpg"))
        found = squeeze("".join(box["text"] for box in boxes))
        edits = distance(truth, found)
        total_chars += len(truth)
        total_edits += edits
        times.append(elapsed)
        cpus.append(cpu)
        peaks.append(peak)
        print("%-24s %7d %7.2f %8.2f %8.2f %9.0f" % (name, len(truth), 100.0 * edits / len(truth), elapsed, cpu, peak))
        sys.stdout.flush()
    print("%-24s %7d %7.2f %8.2f %8.2f %9.0f" % ("all (CER; the most)", total_chars, 100.0 * total_edits / total_chars,
                                                max(times), max(cpus), max(peaks)))
    print("median time %.2f s, median cpu %.2f s" % (sorted(times)[len(times) // 2], sorted(cpus)[len(cpus) // 2]))
    print("load average at end: %.2f %.2f %.2f" % os.getloadavg())


if __name__ == "__main__":
    main()
