#!/usr/bin/env python3
"""Runs clang-tidy, as the root's .clang-tidy sets it, over the translation
units of the engine, the game and the platform layer in the release build's
compile_commands.json; any finding fails.

    python3 scripts/tidy.py [jobs]     (VORN_JOBS, else every core)

A unit found clean is not checked again until something it is made of
changes. Its key hashes clang-tidy's version, every .clang-tidy it sees,
its compile command, the unit as clang preprocesses it (which names each
file it includes, and where from, and keeps the comments and macro
definitions) and the bytes of each file it reads. The keys of the clean
units are files in build/tidy-cache; a cold run pays one preprocessing
per unit on top of clang-tidy, a few per cent.
"""
import concurrent.futures
import functools
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.join(root, 'build', 'release')
cache = os.path.join(root, 'build', 'tidy-cache')
tidy = 'clang-tidy-14'
clang = 'clang++-14'
# The sources silence some of gcc's warnings by name, which clang does not
# know; under the build's -Werror that would fail every such unit.
extra = ['-Wno-unknown-warning-option']
own = re.compile(re.escape(root) + '/(src|game|platform)/')


def arguments(entry):
    return entry['arguments'] if 'arguments' in entry else shlex.split(entry['command'])


def preprocessing(entry, depfile):
    """The entry's command as clang's preprocessor, writing the unit to
    standard output and the files it read to depfile."""
    command = [clang]
    args = iter(arguments(entry)[1:])
    for arg in args:
        if arg in ('-o', '-MF', '-MT', '-MQ'):
            next(args, None)
        elif arg not in ('-c', '-MD', '-MMD'):
            command.append(arg)
    return command + extra + ['-E', '-dD', '-CC', '-MD', '-MF', depfile, '-o', '-']


def dependencies(depfile):
    with open(depfile) as f:
        text = f.read().replace('\\\n', ' ')
    names = re.findall(r'(?:\\.|[^\s\\])+', text.split(': ', 1)[1])
    return [re.sub(r'\\(.)', r'\1', name) for name in names]


@functools.lru_cache(maxsize=None)
def configuration(folder):
    """The .clang-tidy of folder and of those above it, as text to hash."""
    path = os.path.join(folder, '.clang-tidy')
    text = b''
    if os.path.isfile(path):
        with open(path, 'rb') as f:
            text = path.encode() + b'\0' + f.read()
    parent = os.path.dirname(folder)
    return text if parent == folder else text + configuration(parent)


def key(entries, versions):
    """The unit's key, or None when it cannot be preprocessed (clang-tidy
    then says why)."""
    digest = hashlib.sha256(versions)
    digest.update(json.dumps([extra, [[e['directory'], arguments(e)] for e in entries]]).encode())
    with tempfile.TemporaryDirectory() as folder:
        depfile = os.path.join(folder, 'deps')
        for entry in entries:
            unit = subprocess.run(preprocessing(entry, depfile), cwd=entry['directory'],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            if unit.returncode != 0:
                return None
            digest.update(unit.stdout)
            for name in dependencies(depfile):
                path = os.path.normpath(os.path.join(entry['directory'], name))
                with open(path, 'rb') as f:
                    digest.update(path.encode() + b'\0' + f.read())
                # What clang-tidy makes of a header may follow the settings beside it.
                digest.update(configuration(os.path.dirname(path)))
    return digest.hexdigest()


def check(source, entries, versions):
    """(key, findings): findings is empty for a clean unit."""
    unit_key = key(entries, versions)
    if unit_key and os.path.exists(os.path.join(cache, unit_key)):
        return unit_key, ''
    run = subprocess.run([tidy, '-quiet', '-p', build] + ['--extra-arg=' + a for a in extra] + [source],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    # Counts of the diagnostics dropped from other code say nothing.
    shown = '\n'.join(line for line in run.stdout.splitlines()
                      if not re.fullmatch(r'\d+ warnings? generated\.', line))
    if run.returncode != 0 or re.search(r': (warning|error):', shown):
        return unit_key, shown or 'clang-tidy failed with status %d' % run.returncode
    if unit_key:
        open(os.path.join(cache, unit_key), 'w').close()
    return unit_key, ''


def main():
    jobs = int(sys.argv[1] if len(sys.argv) > 1 else os.environ.get('VORN_JOBS') or os.cpu_count())
    with open(os.path.join(build, 'compile_commands.json')) as f:
        database = json.load(f)
    units = {}
    for entry in database:
        source = os.path.normpath(os.path.join(entry['directory'], entry['file']))
        if own.match(source):
            units.setdefault(source, []).append(entry)
    if not units:
        print('tidy: no translation unit of ours in ' + build, file=sys.stderr)
        return 1
    versions = b''.join(subprocess.run([program, '--version'], stdout=subprocess.PIPE, check=True).stdout
                        for program in (tidy, clang))
    os.makedirs(cache, exist_ok=True)
    kept = set(os.listdir(cache))
    keys, failed = set(), []
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        runs = {pool.submit(check, source, entries, versions): source for source, entries in units.items()}
        for run in concurrent.futures.as_completed(runs):
            unit_key, findings = run.result()
            keys.add(unit_key)
            if findings:
                failed.append(runs[run])
                print(findings, flush=True)
    # Only the keys of this run stay: the cache never outgrows one tree.
    for stale in kept - keys:
        os.remove(os.path.join(cache, stale))
    reused = len(kept & keys)
    print('tidy: %d translation units, %d unchanged since found clean, %d with findings'
          % (len(units), reused, len(failed)))
    for source in sorted(failed):
        print('  ' + os.path.relpath(source, root))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
