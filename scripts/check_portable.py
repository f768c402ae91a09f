#!/usr/bin/env python3
"""Checks that programs run on the players' systems: every shared library they need is one of the table
of libraries every desktop has, and no symbol asks for a newer glibc, libstdc++ or OpenSSL than the table
allows.

Usage: check_portable.py [--table FILE] PROGRAM...   (FILE defaults to scripts/portable.txt)

Reads the NEEDED entries with `readelf -d` and the symbol versions with `objdump -T`. Each offence is
printed as "PROGRAM: message" naming the library, or the version and a symbol that asks for it; the
exit status is 1 when there is one, 2 when a program cannot be read.
"""

import os
import re
import subprocess
import sys

NEEDED = re.compile(r'\(NEEDED\)\s+Shared library: \[([^\]]+)\]')
# objdump -T prints a symbol's version as "(GLIBC_2.34)", or without brackets when it is the default.
VERSION = re.compile(r'\s\(?([A-Z]+)_(\d+(?:\.\d+)*)\)?\s+(\S+)\s*$')


def read_table(path):
    limits, sonames = {}, set()
    with open(path, encoding='utf-8') as table:
        for number, raw in enumerate(table, 1):
            words = raw.split('#', 1)[0].split()
            if not words:
                continue
            if words[0] == 'version' and len(words) == 3:
                limits[words[1]] = parse_version(words[2])
            elif words[0] == 'soname' and len(words) == 2:
                sonames.add(words[1])
            else:
                raise ValueError(f'{path}:{number}: not "version NAME LIMIT" or "soname NAME"')
    return limits, sonames


def parse_version(text):
    return tuple(int(part) for part in text.split('.'))


def show_version(version):
    return '.'.join(str(part) for part in version)


def run(tool, program):
    return subprocess.run(tool + [program], check=True, capture_output=True, text=True).stdout


def check(program, limits, sonames):
    offences = []
    for soname in NEEDED.findall(run(['readelf', '-d', '-W'], program)):
        if soname not in sonames:
            offences.append(f'needs {soname}, which is not in the table of libraries every desktop has')
    highest = {}  # NAME -> (version, a symbol that asks for it)
    for line in run(['objdump', '-T', '-w'], program).splitlines():
        match = VERSION.search(line)
        if not match or match.group(1) not in limits:
            continue
        name, version, symbol = match.group(1), parse_version(match.group(2)), match.group(3)
        if name not in highest or version > highest[name][0]:
            highest[name] = (version, symbol)
    for name, (version, symbol) in sorted(highest.items()):
        if version > limits[name]:
            offences.append(f'asks for {name}_{show_version(version)} (symbol {symbol}); '
                            f'the limit is {name}_{show_version(limits[name])}')
    return offences, highest


def main(argv):
    table = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'portable.txt')
    if len(argv) >= 2 and argv[0] == '--table':
        table, argv = argv[1], argv[2:]
    if not argv:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    limits, sonames = read_table(table)
    failed = False
    for program in argv:
        try:
            offences, highest = check(program, limits, sonames)
        except (OSError, subprocess.CalledProcessError) as error:
            print(f'{program}: cannot be read: {error}', file=sys.stderr)
            return 2
        for offence in offences:
            print(f'{program}: {offence}')
        failed = failed or bool(offences)
        if not offences:
            reached = ', '.join(f'{name}_{show_version(v)}' for name, (v, _) in sorted(highest.items()))
            print(f'{program}: portable ({reached or "no versioned symbols"})')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
