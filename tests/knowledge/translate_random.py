#!/usr/bin/env python3
"""Random projects, as the build comparison makes them, translated into each
vocabulary: the translation must compile to the same status and image.

    translate_random.py TRANSLATE_CHECK [--projects N] [--seed S]
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "compiler", "compare"))
import compare_builds  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check")
    parser.add_argument("--projects", type=int, default=5000)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    lines = compare_builds.example_lines()
    # Thousands of small files: in memory where the system offers it.
    work = tempfile.mkdtemp(prefix="t16-translate-", dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    try:
        directories = []
        for index in range(args.projects):
            rng = random.Random(args.seed * 1_000_003 + index)
            directory = os.path.join(work, "p%05d" % index)
            compare_builds.make_project(rng, lines, directory)
            directories.append(directory)
        result = subprocess.run([args.check] + directories, capture_output=True, text=True, timeout=600)
        sys.stdout.write(result.stdout)
        sys.stderr.write(result.stderr)
        if result.returncode != 0:
            return 1
        # Most projects are fragments that fail: the check means something only
        # if a good share of them compile too.
        compiled = int(re.search(r"(\d+) of them compile", result.stdout).group(1))
        if compiled < args.projects // 10:
            print("only %d of %d projects compile" % (compiled, args.projects))
            return 1
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
