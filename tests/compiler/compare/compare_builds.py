#!/usr/bin/env python3
"""Compares two builds of the compiler on the examples and on random projects,
and with --simulator their simulators too.

Each project is compiled by both builds' compile_dump; their outputs (the
preprocessed text, the tokens, the message list and the image) must be the
same bytes. A project that differs is kept in the output directory.

With --simulator, the examples' scenarios run through both builds' t16c
simulate (the lines and the Value Change Dump), and random programs, each
with a random configuration and random state changes, through both builds'
sim_dump (the lines and every state after every cycle, then the dump): the
same bytes again. sim_dump and t16c are taken from the build that holds
compile_dump. An older tree without sim_dump builds it from this tree's
sim_dump.cpp, which uses only the simulator's headers.

    compare_builds.py OLD/compile_dump NEW/compile_dump [--projects N] [--seed S]
                      [--simulator] [--programs N] [--cycles N]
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


# Random programs that compile: globals, messages and events, ray functions
# with every kind of parameter and local, Before and After, and statements of
# the kinds the code generator writes, nested a few levels deep.
LOOP_STATES = ["SHL_NORMA", "SHL_OBRYV", "SHL_ZAM", "SHL_SRABOTAL", "SHL_VNIMANIE"]
KEY_STATES = ["KEY_PRESSED", "KEY_NORMA"]
RAY_FLAGS = ["FLAG_ALARM", "FLAG_VNIMANIE", "FLAG_AUTOMATIC_ON", "FLAG_BAD"]
SOUNDS = ["VKSOUND_OFF", "VKSOUND_PISK", "VKSOUND_HORN"]


class ProgramScope:
    def __init__(self, rng, globals_, function=None):
        self.rng = rng
        self.globals = globals_
        self.f = function or {"loops": [], "keys": [], "outs": [], "flagparams": [], "times": [],
                              "flags": [], "saved": [], "timers": []}

    def pick(self, names):
        return self.rng.choice(names)

    def condition(self, depth=0):
        rng, f, g = self.rng, self.f, self.globals
        if depth < 2 and rng.random() < 0.35:
            op = rng.choice(["&&", "||"])
            left, right = self.condition(depth + 1), self.condition(depth + 1)
            return "(%s %s %s)" % (left, op, right) if rng.random() < 0.5 else "%s %s %s" % (left, op, right)
        eq = rng.choice(["==", "!="])
        choices = [lambda: "%s %s %s" % (self.pick(g["flags"]), eq, rng.choice(["FLAG_ON", "FLAG_OFF"]))]
        if g["timers"]:
            choices.append(lambda: "%s %s %s" % (self.pick(g["timers"]), eq, rng.choice(["TIMER_ON", "TIMER_OFF"])))
        if f["loops"]:
            choices.append(lambda: "%s %s %s" % (self.pick(f["loops"]), eq, rng.choice(LOOP_STATES)))
            choices.append(lambda: "Previous(%s) %s %s" % (self.pick(f["loops"]), eq, rng.choice(LOOP_STATES)))
        if f["keys"]:
            choices.append(lambda: "%s %s %s" % (self.pick(f["keys"]), eq, rng.choice(KEY_STATES)))
            choices.append(lambda: "Previous(%s) %s KEY_PRESSED" % (self.pick(f["keys"]), eq))
            choices.append(lambda: "KeyType(%s) %s KEY_TYPE_CODE" % (self.pick(f["keys"]), eq))
        if f["outs"]:
            choices.append(lambda: "OutType(%s) %s RAY_OUT_TYPE_VK" % (self.pick(f["outs"]), eq))
            choices.append(lambda: "Sound(%s) %s %s" % (self.pick(f["outs"]), eq, rng.choice(SOUNDS)))
        for kind in ["flags", "saved", "flagparams"]:
            if f[kind]:
                choices.append(lambda kind=kind: "%s %s %s" % (self.pick(f[kind]), eq, rng.choice(["FLAG_ON", "FLAG_OFF"])))
        if f["timers"]:
            choices.append(lambda: "%s %s %s" % (self.pick(f["timers"]), eq, rng.choice(["TIMER_ON", "TIMER_OFF"])))
        if self.f.get("ray"):
            choices.append(lambda: "GetCurrentRayFlagState(%s) %s FLAG_ON" % (rng.choice(RAY_FLAGS), eq))
        return rng.choice(choices)()

    def action(self):
        rng, f, g = self.rng, self.f, self.globals
        choices = [lambda: "%s = %s;" % (self.pick(g["flags"]), rng.choice(["FLAG_ON", "FLAG_OFF"])),
                   lambda: "Event(%s, %s);" % (self.pick(g["events"]), "CURRENT_RAY" if f.get("ray") else "NOT_RAY"),
                   lambda: "SetPcnState(PCN_TYPE_ALARM, %s);" % rng.choice(["PCN_ON", "PCN_OFF"])]
        if g["timers"]:
            choices.append(lambda: "SetTmr(%s, %d);" % (self.pick(g["timers"]), rng.randrange(0, 5)))
        if f.get("ray"):
            choices.append(lambda: "Message(%s, CURRENT_RAY, %s);" % (
                self.pick(g["messages"]), self.pick(f["keys"]) if f["keys"] and rng.random() < 0.3 else "ALL_TERMINALS"))
            choices.append(lambda: "SetCurrentRayFlagState(%s, %s);" % (rng.choice(RAY_FLAGS), rng.choice(["FLAG_ON", "FLAG_OFF"])))
        for kind in ["flags", "saved"]:
            if f[kind]:
                choices.append(lambda kind=kind: "%s = %s;" % (self.pick(f[kind]), rng.choice(["FLAG_ON", "FLAG_OFF"])))
        if f["timers"]:
            choices.append(lambda: "SetTmr(%s, %d);" % (self.pick(f["timers"]), rng.randrange(0, 4)))
            choices.append(lambda: "%s = TIMER_OFF;" % self.pick(f["timers"]))
            if f["times"]:
                choices.append(lambda: "SetTimerParam(%s, %s);" % (self.pick(f["timers"]), self.pick(f["times"])))
        if f["outs"]:
            choices.append(lambda: "%s = %s;" % (self.pick(f["outs"]), rng.choice(["OUTSTATE_ON", "OUTSTATE_OFF"])))
            choices.append(lambda: "SetParamVkSound(%s, %s);" % (self.pick(f["outs"]), rng.choice(SOUNDS)))
        if f["loops"]:
            choices.append(lambda: "SaveEventShlChangeParam(%s);" % self.pick(f["loops"]))
        if f["keys"]:
            choices.append(lambda: "SaveEventKeyChangeParam(%s);" % self.pick(f["keys"]))
        return rng.choice(choices)()

    def statements(self, indent, depth, count):
        out = []
        for _ in range(count):
            pad = "    " * indent
            if depth < 3 and self.rng.random() < 0.45:
                out.append(pad + "if (%s)" % self.condition())
                out.append(pad + "{")
                out += self.statements(indent + 1, depth + 1, self.rng.randrange(1, 4))
                out.append(pad + "}")
                if self.rng.random() < 0.35:
                    out.append(pad + "else")
                    out.append(pad + "{")
                    out += self.statements(indent + 1, depth + 1, self.rng.randrange(1, 3))
                    out.append(pad + "}")
            else:
                out.append(pad + self.action())
        return out


def random_program(rng):
    g = {"flags": ["g_flag%d" % k for k in range(rng.randrange(1, 5))],
         "timers": ["g_timer%d" % k for k in range(rng.randrange(0, 3))],
         "messages": ["msg%d" % k for k in range(rng.randrange(1, 4))],
         "events": ["ev%d" % k for k in range(rng.randrange(1, 3))]}
    lines = ["VERSION = 1.0;", "NAME = \"Random\";",
             "MESSAGE " + ",\n        ".join("%s (\"Text %d\", \"T%d\", %d, TERM_SOUND_OFF, MSG_TYPE_INFO)" % (m, k, k, 100 + k)
                                             for k, m in enumerate(g["messages"])) + ";",
             "EVENT " + ", ".join("%s (\"Event %d\", \"E%d\")" % (e, k, k) for k, e in enumerate(g["events"])) + ";",
             "FLAG " + ", ".join(g["flags"]) + ";"]
    if g["timers"]:
        lines.append("TIMER " + ", ".join(g["timers"]) + ";")
    for n in range(rng.randrange(1, 5)):
        f = {"ray": True, "loops": [], "keys": [], "outs": [], "flagparams": [], "times": [],
             "flags": [], "saved": [], "timers": []}
        params = []
        for k in range(rng.randrange(1, 7)):
            kind, key = rng.choice([("SHL", "loops"), ("KEY", "keys"), ("OUT", "outs"), ("FLAG", "flagparams"),
                                    ("TIME", "times")])
            name = "f%d_p%d" % (n, k)
            f[key].append(name)
            params.append("{%s, %s, \"P%d\", \"Parameter %d\"}" % (kind, name, k, k))
        f["flags"] = ["f%d_flag%d" % (n, k) for k in range(rng.randrange(0, 4))]
        f["saved"] = ["f%d_saved%d" % (n, k) for k in range(rng.randrange(0, 2))]
        f["timers"] = ["f%d_timer%d" % (n, k) for k in range(rng.randrange(0, 3))]
        lines += ["", "function Func%d (%s)" % (n, ", ".join(params)), "{", "    NAME = \"Function %d\";" % n]
        for keyword, key in [("FLAG", "flags"), ("SFLAG", "saved"), ("TIMER", "timers")]:
            if f[key]:
                lines.append("    %s %s;" % (keyword, ", ".join(f[key])))
        lines += ProgramScope(rng, g, f).statements(1, 0, rng.randrange(1, 8))
        lines.append("}")
    for name in ["Before", "After"]:
        if rng.random() < 0.6:
            lines += ["", "function %s ()" % name, "{"] + ProgramScope(rng, g).statements(1, 1, rng.randrange(1, 4)) + ["}"]
    return cp("\r\n".join(lines) + "\r\n")


def example_scenarios():
    scenarios = []
    for name in sorted(os.listdir(EXAMPLES)):
        if name.endswith(".t16test"):
            source = os.path.join(EXAMPLES, name[:-len(".t16test")] + ".t16")
            if os.path.exists(source):
                scenarios.append((source, os.path.join(EXAMPLES, name)))
    return scenarios


def build_of(compile_dump):
    """The build directory that holds tests/compiler/compare/compile_dump."""
    return os.path.normpath(os.path.join(os.path.dirname(compile_dump), "..", "..", ".."))


def simulate(build, source, scenario, directory, tag):
    vcd = os.path.join(directory, tag + ".vcd")
    result = subprocess.run([os.path.join(build, "cli", "t16c"), "simulate", source, "--scenario", scenario,
                             "--vcd", vcd], capture_output=True, timeout=120, cwd=os.path.dirname(scenario))
    with open(vcd, "rb") as f:
        return result.returncode, result.stdout, result.stderr, f.read()


def run_program(args, index):
    rng = random.Random(args.seed * 1_000_003 + 500_000 + index)
    directory = os.path.join(args.work, "s%05d" % index)
    os.makedirs(directory, exist_ok=True)
    source = os.path.join(directory, "main.t16")
    with open(source, "wb") as f:
        f.write(random_program(rng))
    seed, cycles = str(rng.randrange(1 << 31)), str(args.cycles)
    old = subprocess.run([args.old_sim, source, seed, cycles], capture_output=True, timeout=300)
    new = subprocess.run([args.new_sim, source, seed, cycles], capture_output=True, timeout=300)
    same = (old.returncode, old.stdout) == (new.returncode, new.stdout)
    compiled = new.stdout.startswith(b"== status 0\n")
    if same:
        shutil.rmtree(directory)
    return index, same, compiled, directory


def compare_simulators(args, failures):
    old_build, new_build = build_of(args.old), build_of(args.new)
    args.old_sim = os.path.join(os.path.dirname(args.old), "sim_dump")
    args.new_sim = os.path.join(os.path.dirname(args.new), "sim_dump")
    scenarios = example_scenarios()
    for k, (source, scenario) in enumerate(scenarios):
        directory = os.path.join(args.work, "scenario%d" % k)
        os.makedirs(directory, exist_ok=True)
        if simulate(old_build, source, scenario, directory, "old") != simulate(new_build, source, scenario, directory, "new"):
            failures.append(scenario)
        else:
            shutil.rmtree(directory)
    compiled = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for index, same, ok, directory in pool.map(lambda i: run_program(args, i), range(args.programs)):
            compiled += ok
            if not same:
                failures.append(directory)
    print("%d scenarios and %d random programs (%d of them compiled) simulated for %d cycles each" %
          (len(scenarios), args.programs, compiled, args.cycles))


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
    parser.add_argument("--simulator", action="store_true", help="also the simulators: scenarios and random programs")
    parser.add_argument("--programs", type=int, default=2000, help="random programs simulated")
    parser.add_argument("--cycles", type=int, default=200, help="cycles of each random program")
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
    print("%d examples and %d random projects compared" % (len(examples), args.projects))
    if args.simulator:
        compare_simulators(args, failures)
    print("%d differ" % len(failures))
    for failure in failures[:20]:
        print("  differs:", failure)
    if not failures and not args.keep:
        shutil.rmtree(args.work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
