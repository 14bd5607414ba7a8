#!/usr/bin/env python3
"""Every text of a catalogue in both languages: a Chinese and an English text for each name the
header declares, the same placeholders (%1, %2, ...) in the same order in both, English in ASCII (the
catalogues are compiled to GBK on Windows), and the same lines where a text has several.

Usage: check_texts.py CATALOGUE.cpp... (each beside its header, NAME.h for NAME.cpp)
With --chinese-as OLD.cpp (one catalogue): its Chinese texts are OLD.cpp's, byte for byte."""
import re
import sys

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def unescape(body):
    return body.encode("utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")


def literals(text):
    """The strings of a run of adjacent literals and commas: a list of the texts between commas."""
    parts, current, i = [], None, 0
    while i < len(text):
        c = text[i]
        if c == '"':
            m = LITERAL.match(text, i)
            current = (current or "") + unescape(m.group(1))
            i = m.end()
        elif c == ",":
            parts.append(current)
            current = None
            i += 1
        elif text.startswith("//", i):
            i = text.index("\n", i)
        else:
            i += 1
    if current is not None:
        parts.append(current)
    return parts


def definitions(source):
    """name -> [(zh, en), ...] for `const Text NAME{...};` and `const Text NAME[N] = {...};`."""
    found = {}
    for m in re.finditer(r"^const Text (\w+)(\[\d+\])?\s*(=\s*)?\{(.*?)\};", source, re.S | re.M):
        name, array, body = m.group(1), m.group(2), m.group(4)
        if array:
            pairs = [literals(p) for p in re.findall(r"\{(.*?)\}", body, re.S)]
        else:
            pairs = [literals(body)]
        found[name] = pairs
    return found


def old_definitions(source):
    """name -> [zh, ...] for `const char NAME[] = ...;` (and arrays of them)."""
    found = {}
    for m in re.finditer(r"^const char (\w+)(\[\d*\])+\s*=\s*(.*?);\n", source, re.S | re.M):
        body = m.group(3)
        if body.lstrip().startswith("{"):
            found[m.group(1)] = [p for p in literals(body.strip()[1:-1]) if p is not None]
        else:
            found[m.group(1)] = literals(body)
    return found


def placeholders(text):
    return re.findall(r"%\d", text)


def check(path, old=None):
    problems = []
    source = open(path, encoding="utf-8").read()
    header = open(path[:-4] + ".h", encoding="utf-8").read()
    defined = definitions(source)
    declared = re.findall(r"^extern const Text (\w+)", header, re.M)
    for name in declared:
        if name not in defined:
            problems.append(f"{name}: declared, not defined as a Text")
    if re.search(r"^const char \w+\[", source, re.M):
        problems.append("a text defined in one language only (const char)")
    for name, pairs in defined.items():
        for k, pair in enumerate(pairs):
            where = name + (f"[{k}]" if len(pairs) > 1 else "")
            if len(pair) != 2 or pair[0] is None or pair[1] is None:
                problems.append(f"{where}: not a Chinese and an English text")
                continue
            zh, en = pair
            if not en.strip() and zh.strip():
                problems.append(f"{where}: no English")
            if placeholders(zh) != placeholders(en):
                problems.append(f"{where}: placeholders {placeholders(zh)} in Chinese, "
                                f"{placeholders(en)} in English")
            if any(ord(c) > 127 for c in en):
                problems.append(f"{where}: English not in ASCII: {en!r}")
            if zh.count("\n") != en.count("\n"):
                problems.append(f"{where}: {zh.count(chr(10))} line ends in Chinese, "
                                f"{en.count(chr(10))} in English")
    if old is not None:
        before = old_definitions(open(old, encoding="utf-8").read())
        for name, texts in before.items():
            now = [p[0] for p in defined.get(name, [])]
            if now != texts:
                problems.append(f"{name}: the Chinese is not as it was")
        for name in defined:
            if name not in before:
                problems.append(f"{name}: new (no Chinese before to compare)")
    return problems


def main(argv):
    old = None
    if argv and argv[0] == "--chinese-as":
        old, argv = argv[1], argv[2:]
    failed = False
    for path in argv:
        for p in check(path, old):
            print(f"{path}: {p}", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
