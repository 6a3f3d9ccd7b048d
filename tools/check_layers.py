#!/usr/bin/env python3
"""Checks that the source folders depend on one another one way only.

platform/ is the only code that sees SDL or GL, and the engine and the game
reach the calls of the system that Windows lacks (libraries loaded by hand,
the heap's settings, user records ...) through it: they include such a
header only in the branch kept for the other system, under "#ifndef _WIN32"
or the "#else" of "#ifdef _WIN32". Nothing in platform/ or src/ includes the
game; and inside src/ the subsystems stand in the order of LOWER_FIRST, each
including only itself and those before it. With --graph it prints which
folder includes which, for the README's drawing.
"""
import argparse
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)
# Within src/: a folder may include itself and the folders before it.
LOWER_FIRST = ["core", "audio", "services", "app"]
SYSTEM_GRAPHICS = ("SDL", "GL/", "SDL2/", "EGL/", "KHR/")
# Headers of POSIX and glibc that the Windows headers have no counterpart of.
POSIX_ONLY = {"dlfcn.h", "malloc.h", "poll.h", "pthread.h", "pwd.h", "unistd.h", "execinfo.h", "termios.h",
              "sys/file.h", "sys/mman.h", "sys/resource.h", "sys/socket.h", "sys/wait.h", "sys/ioctl.h"}
CONDITIONAL = re.compile(r'^\s*#\s*(ifdef|ifndef|if|elif|else|endif)\b(.*)$')
WINDOWS = re.compile(r'^defined\s*\(?\s*_WIN32\s*\)?$')
NOT_WINDOWS = re.compile(r'^!\s*defined\s*\(?\s*_WIN32\s*\)?$')


def includes(path):
    try:
        return INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace"))
    except OSError:
        return []


def posix_includes_outside_their_branch(path):
    """The POSIX-only headers a file includes where a Windows build reads them."""
    try:
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
    except OSError:
        return []
    # One entry per open conditional: "windows", "other" (the non-Windows
    # branch) or None for a condition of something else.
    branches = []
    found = []
    for line in lines:
        conditional = CONDITIONAL.match(line)
        if conditional:
            word, condition = conditional.group(1), conditional.group(2).split("//")[0].strip()
            if word == "ifdef":
                branches.append("windows" if condition == "_WIN32" else None)
            elif word == "ifndef":
                branches.append("other" if condition == "_WIN32" else None)
            elif word == "if":
                branches.append("windows" if WINDOWS.match(condition) else
                                "other" if NOT_WINDOWS.match(condition) else None)
            elif word == "elif" and branches:
                branches[-1] = None
            elif word == "else" and branches:
                branches[-1] = {"windows": "other", "other": "windows"}.get(branches[-1])
            elif word == "endif" and branches:
                branches.pop()
            continue
        include = INCLUDE.match(line)
        if include and include.group(1) in POSIX_ONLY and "other" not in branches:
            found.append(include.group(1))
    return found


def sources(folder):
    return [p for p in (ROOT / folder).rglob("*") if p.suffix in (".h", ".hpp", ".cpp", ".c", ".inc")]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--graph", action="store_true", help="print the include graph between folders")
    args = parser.parse_args()

    game_folders = {p.name for p in (ROOT / "game").iterdir() if p.is_dir()}
    src_folders = {p.name for p in (ROOT / "src").iterdir() if p.is_dir()}
    faults = []
    graph = {}

    for folder in ("platform", "src", "game"):
        for path in sources(folder):
            rel = path.relative_to(ROOT)
            owner = rel.parts[1] if folder == "src" and len(rel.parts) > 2 else folder
            if folder != "platform":
                for name in posix_includes_outside_their_branch(path):
                    faults.append(f"{rel}: includes {name} where Windows has none; the platform layer carries "
                                  "those calls")
            for name in includes(path):
                first = name.split("/")[0]
                if folder != "platform" and name.startswith(SYSTEM_GRAPHICS):
                    faults.append(f"{rel}: includes {name}; only platform/ may see SDL or GL")
                if folder == "game":
                    continue
                if first in game_folders and first not in src_folders:
                    faults.append(f"{rel}: includes the game's {name}")
                if folder == "src" and first in src_folders and first != owner:
                    graph.setdefault(owner, {}).setdefault(first, 0)
                    graph[owner][first] += 1
                    if owner in LOWER_FIRST and first in LOWER_FIRST and \
                            LOWER_FIRST.index(first) > LOWER_FIRST.index(owner):
                        faults.append(f"{rel}: src/{owner} includes {name}, from src/{first} above it")

    if args.graph:
        for owner in sorted(graph):
            targets = ", ".join(f"{t} ({n})" for t, n in sorted(graph[owner].items()))
            print(f"src/{owner} -> {targets}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} include(s) break the layering", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
