#!/usr/bin/env python3
"""Lists the function bodies in src/ longer than a limit.

    tools/long-functions.py [--limit LINES] [PATH ...]

Reads the C++ files (.cpp, .h) under the given paths (default: src/ beside this folder) and
prints each function body of more than LINES lines (default 150) as "file:line: name (N lines)",
longest first. The exit code is 1 when one is found, else 0.

A heuristic, not a parser: comments, strings and character literals are blanked, then braces
are counted. A brace opens a function body when the text before it (since the last ';', '{' or
'}') holds a '(' and starts with no control keyword (if, for, while, switch, catch, do, else);
the body runs to the matching brace, lambdas and blocks inside it included. Class, namespace
and initialiser braces are walked through. Only the standard library is used.
"""

import argparse
import os
import re
import sys

CONTROL = re.compile(r"^\s*(?:else\s+)?(if|for|while|switch|catch|do|else|try)\b")
NAME = re.compile(r"([~\w:<>]+(?:operator\s*\S+?)?)\s*\($")


def is_digit_separator(text, i):
    """Whether the quote at `i` stands inside a number literal."""
    j = i - 1
    while j >= 0 and text[j] in "0123456789abcdefABCDEFxX'":
        j -= 1
    number = text[j + 1:i]
    follows_name = j >= 0 and (text[j].isalnum() or text[j] == "_")
    return bool(number) and number[0].isdigit() and not follows_name and i + 1 < len(text) and text[i + 1].isalnum()


def blank(text):
    """The text with comments, strings and character literals replaced by spaces (line breaks
    kept, so that line numbers stay)."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delimiter = text[i + 2:open_paren]
            j = text.find(")" + delimiter + '"', open_paren)
            j = n if j < 0 else j + len(delimiter) + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            # A digit separator (1'000, 0xFF'FF) is no character literal.
            if c == "'" and is_digit_separator(text, i):
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def function_name(header):
    """The name before the parameter list of a function header, or "?"."""
    depth = 0
    for k, c in enumerate(header):
        if c == "(" and depth == 0:
            m = NAME.search(header[:k + 1].rstrip())
            return m.group(1) if m else "?"
        if c == "<":
            depth += 1
        elif c == ">" and depth > 0:
            depth -= 1
    return "?"


def long_bodies(path, limit):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = blank(f.read())
    found = []
    line = 1
    header_start = 0
    depth = 0
    body = None  # (depth at its opening brace, first line, name) of the function being read
    for i, c in enumerate(text):
        if c == "\n":
            line += 1
        elif c == ";":
            header_start = i + 1
        elif c == "{":
            header = " ".join(text[header_start:i].split())
            if body is None and "(" in header and not CONTROL.match(header) and not header.startswith("namespace"):
                body = (depth, line, function_name(header))
            depth += 1
            header_start = i + 1
        elif c == "}":
            depth -= 1
            header_start = i + 1
            if body is not None and depth == body[0]:
                lines = line - body[1] - 1
                if lines > limit:
                    found.append((lines, path, body[1], body[2]))
                body = None
    return found


def main():
    parser = argparse.ArgumentParser(description="List function bodies longer than a limit.")
    parser.add_argument("--limit", type=int, default=150, help="the most lines a body may have (default 150)")
    parser.add_argument("paths", nargs="*", help="files or folders (default: src/)")
    args = parser.parse_args()
    paths = args.paths or [os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "src")]
    files = []
    for p in paths:
        if os.path.isdir(p):
            for root, _, names in os.walk(p):
                files += [os.path.join(root, n) for n in names if n.endswith((".cpp", ".h"))]
        else:
            files.append(p)
    found = []
    for path in sorted(files):
        found += long_bodies(path, args.limit)
    for lines, path, start, name in sorted(found, key=lambda f: (-f[0], f[1], f[2])):
        print(f"{os.path.relpath(path)}:{start}: {name} ({lines} lines)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
