#!/usr/bin/env python3
"""Compares two builds of the compiler on the examples and on random projects.

Each project is compiled by both builds' compile_dump; their outputs (the
preprocessed text, the tokens, the message list and the image) must be the
same bytes. A project that differs is kept in the output directory.

    compare_builds.py OLD/compile_dump NEW/compile_dump [--projects N] [--seed S]
"""
import argparse
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.normpath(os.path.join(HERE, "..", "..", "..", "examples"))

# Windows-1251 spellings used in names and texts.
RU_WORDS = ["ФЛАГ", "ТАЙМЕР", "функция", "Зона", "вход", "ЕСЛИ", "ИНАЧЕ", "ВКЛ", "шлейф"]

# Marker line numbers; WIDE_LINE_NUMBERS only where both builds report lines
# past 65 535 as they are (older builds wrapped them and read five digits).
LINE_NUMBERS = [0, 1, 7, 9, 12, 65000]
WIDE_LINE_NUMBERS = [65535, 65536, 99999, 123456, 1234567890]

INCLUDE_NAMES = ["inc0.t16", "inc1.t16", "sub/inc2.t16", "sub\\inc3.t16", "Файл.t16",
                 "missing.t16", "inc0.t16", "/nonexistent/abs.t16", "dir", "a\"b.t16"]


def example_lines():
    return [line.rstrip(b"\r") for text in example_sources() for line in text.split(b"\n")]


def cp(text):
    return text.encode("cp1251")


def random_fragment(rng, lines, depth):
    choice = rng.random()
    if choice < 0.45:
        return rng.choice(lines)
    if choice < 0.52:
        name = rng.choice(INCLUDE_NAMES)
        return b"#include " + (b"\"" + cp(name) + b"\"" if rng.random() < 0.9 else cp(name))
    if choice < 0.60:
        name = rng.choice([b"ON_VALUE", b"zone", b"X", b"siren_time", cp(rng.choice(RU_WORDS)), b"_u", b"9bad", b"a" * 95])
        value = rng.choice([b"1", b"OFF", b"a \\\n b", b"(x + 1) \\", b"\"text\"", b"", b" ", b"v" * 260, cp("ВКЛ")])
        return b"#define " + name + b" " + value
    if choice < 0.64:
        return b"#line " + str(rng.choice(LINE_NUMBERS)).encode() + b" \"" + \
            rng.choice([b"other.t16", cp("Имя.t16"), b"x" * 260, b"", b"a\tb"]) + rng.choice([b"\"", b""])
    if choice < 0.70:
        return rng.choice([b"// comment", b"/* block */", b"/* open", b"*/", b"x /* a\n b */ y", b"a//b",
                           b"\"/* not a comment */\"", b"/", b"//"])
    if choice < 0.76:
        return bytes(rng.randrange(256) for _ in range(rng.randrange(1, 12)))
    if choice < 0.80:
        return rng.choice([b"1" * rng.randrange(1, 12), b"n" * rng.randrange(85, 95), b"_" + b"q" * 100,
                           b"\"" + b"s" * rng.randrange(80, 100), b"\"unclosed", b"!=", b"!", b"#", b"# line 3 \"f\"",
                           b" #include \"inc1.t16\"", b"\t#define T 2"])
    if choice < 0.85:
        return cp(" ".join(rng.choice(RU_WORDS) for _ in range(rng.randrange(1, 5))))
    line = rng.choice(lines)
    pos = rng.randrange(len(line) + 1)
    return line[:pos] + bytes([rng.randrange(256)]) + line[pos:]


def random_text(rng, lines, depth):
    count = rng.randrange(0, 60 if depth == 0 else 25)
    out = [random_fragment(rng, lines, depth) for _ in range(count)]
    text = b"\n".join(out)
    if rng.random() < 0.3:
        text = text.replace(b"\n", b"\r\n")
    elif rng.random() < 0.1:
        text = text.replace(b"\n", b"\r")
    if rng.random() < 0.5:
        text += b"\n"
    return text


def example_sources():
    sources = []
    for root, _, files in os.walk(EXAMPLES):
        for name in sorted(files):
            if name.endswith(".t16"):
                with open(os.path.join(root, name), "rb") as f:
                    sources.append(f.read())
    return sources


def split_example(rng, lines, directory, source_text):
    """An example cut into a main file and included pieces, with defines that
    stand for some of its words and now and then one fault: most of these
    compile, so that the parser and the code generator are compared too."""
    body = source_text.replace(b"\r\n", b"\n").split(b"\n")
    cuts = sorted(rng.sample(range(len(body) + 1), min(len(body), rng.randrange(0, 5))))
    pieces, start = [], 0
    for cut in cuts + [len(body)]:
        pieces.append(body[start:cut])
        start = cut
    main = list(pieces[0])
    crlf = rng.random() < 0.3
    for k, piece in enumerate(pieces[1:]):
        name = "part%d.t16" % k
        with open(os.path.join(directory, name), "wb") as f:
            text = b"\n".join(piece)
            f.write(text.replace(b"\n", b"\r\n") if crlf else text)
        main.append(b"#include \"" + cp(name) + b"\"")
    if rng.random() < 0.5:
        main.insert(0, b"#define ON_STATE FLAG_ON")
        main = [line.replace(b"FLAG_ON;", b"ON_STATE;") for line in main]
    if rng.random() < 0.3:
        main.insert(rng.randrange(len(main) + 1), random_fragment(rng, lines, 0))
    text = b"\n".join(main)
    source = os.path.join(directory, "main.t16")
    with open(source, "wb") as f:
        f.write(text.replace(b"\n", b"\r\n") if crlf else text)
    return source


def make_project(rng, lines, directory):
    if rng.random() < 0.4:
        os.makedirs(directory, exist_ok=True)
        return split_example(rng, lines, directory, rng.choice(example_sources()))
    os.makedirs(os.path.join(directory, "sub"), exist_ok=True)
    os.makedirs(os.path.join(directory, "dir"), exist_ok=True)
    for name in ["inc0.t16", "inc1.t16", "sub/inc2.t16", "sub/inc3.t16", "Файл.t16"]:
        if rng.random() < 0.8:
            with open(os.path.join(directory, name), "wb") as f:
                f.write(random_text(rng, lines, 1))
    source = os.path.join(directory, "main.t16")
    with open(source, "wb") as f:
        f.write(random_text(rng, lines, 0))
    return source


def dump(binary, source):
    result = subprocess.run([binary, source], capture_output=True, timeout=60)
    return result.returncode, result.stdout


def compare(old, new, source):
    return dump(old, source) == dump(new, source)


def run_project(args, index):
    rng = random.Random(args.seed * 1_000_003 + index)
    directory = os.path.join(args.work, "p%05d" % index)
    source = make_project(rng, args.lines, directory)
    same = compare(args.old, args.new, source)
    if same:
        shutil.rmtree(directory)
    return index, same, directory


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--projects", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--wide-lines", action="store_true", help="also markers of lines past 65 535")
    parser.add_argument("--keep", default=None, help="directory for the projects (default: a temporary one)")
    args = parser.parse_args()
    args.old = os.path.abspath(args.old)
    args.new = os.path.abspath(args.new)
    args.lines = example_lines()
    if args.wide_lines:
        LINE_NUMBERS.extend(WIDE_LINE_NUMBERS)
    args.work = args.keep or tempfile.mkdtemp(prefix="t16-compare-")
    os.makedirs(args.work, exist_ok=True)

    failures = []
    examples = []
    for root, _, files in os.walk(EXAMPLES):
        examples.extend(os.path.join(root, name) for name in sorted(files) if name.endswith(".t16"))
    for source in examples:
        if not compare(args.old, args.new, source):
            failures.append(source)

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for index, same, directory in pool.map(lambda i: run_project(args, i), range(args.projects)):
            if not same:
                failures.append(directory)
    print("%d examples and %d random projects compared, %d differ" % (len(examples), args.projects, len(failures)))
    for failure in failures[:20]:
        print("  differs:", failure)
    if not failures and not args.keep:
        shutil.rmtree(args.work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
