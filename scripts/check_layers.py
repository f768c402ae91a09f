#!/usr/bin/env python3
"""Checks that includes follow the layer table in scripts/layers.txt.

Usage: check_layers.py [ROOT]   (ROOT defaults to the repository holding this script)

Every "#include" of src/ and tools/ is checked: an include is followed to the file the compiler would
take (a quoted name beside the including file first, then along the include path), and when that is one
of ours, in another unit, it must be one that the table allows, and the window toolkit's headers may appear only in the units of the "toolkit" line. Each
offending include is printed as "file:line: message"; the exit status is 1 when there is one.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Headers of the window toolkit and what it is built on, drawing (cairo, pango) included.
TOOLKIT = re.compile(r'^(gtk|gdk|gdk-pixbuf|glib|gio|gobject|webkit2?|jsc|libsoup|X11|cairo|pango)'
                     r'(/|\.h$|-object\.h$|-[a-z]+\.h$)')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.inc')


def read_table(path):
    allowed = {}
    toolkit = set()
    with open(path, encoding='utf-8') as table:
        for number, raw in enumerate(table, 1):
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            unit, sep, rest = line.partition(':')
            if not sep:
                raise SystemExit(f'{path}:{number}: expected "unit: units"')
            unit = unit.strip()
            names = set(rest.split())
            if unit == 'toolkit':
                toolkit = names
            else:
                allowed[unit] = names
    for unit, names in allowed.items():
        for name in names | toolkit:
            if name not in allowed:
                raise SystemExit(f'{path}: "{name}" (listed for {unit}) has no line of its own')
    return allowed, toolkit


def src_unit(relative, units):
    """The unit of a path relative to src/: the longest listed folder that holds it."""
    if '/' not in relative:
        return 'main'
    best = None
    for unit in units:
        if unit in ('main', 'tools'):
            continue
        if relative.startswith(unit + '/') and (best is None or len(unit) > len(best)):
            best = unit
    return best


def file_unit(path, units):
    if path.startswith('src/'):
        return src_unit(path[len('src/'):], units)
    if path.startswith('tools/'):
        return 'tools'
    return None


# The include path of each top folder after the including file's own folder (for quoted includes), in the
# compiler's order: the core library's src/, and for the toolkit its own folder first.
INCLUDE_DIRS = {'src': ('src',), 'tools': ('tools', 'src')}


def resolve(root, path, bracket, name):
    """The file an include names, as the compiler finds it: a quoted name first beside the including file,
    then along the include path. Answers its path relative to root, or None when it is none of ours."""
    folders = [os.path.dirname(path)] if bracket == '"' else []
    folders += INCLUDE_DIRS[path.split('/', 1)[0]]
    for folder in folders:
        candidate = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate if candidate.startswith(('src/', 'tools/')) else None
    return None


def check_file(root, path, allowed, toolkit):
    units = allowed.keys()
    unit = file_unit(path, units)
    if unit is None:
        return [f'{path}: belongs to no unit of the layer table']
    problems = []
    with open(os.path.join(root, path), encoding='utf-8', errors='replace') as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, name = match.groups()
            where = f'{path}:{number}'
            if TOOLKIT.match(name):
                if unit not in toolkit:
                    problems.append(f'{where}: {unit}/ includes the window toolkit <{name}>; '
                                    f'only {", ".join(sorted(toolkit))} may')
                continue
            found = resolve(root, path, bracket, name)
            if found is None:
                continue  # a system header or a library's
            target = file_unit(found, units)
            shown = f'"{name}"' if found == f'src/{name}' else f'"{name}", that is {found},'
            if target is None:
                problems.append(f'{where}: {shown} belongs to no unit of the layer table')
            elif target != unit and target not in allowed[unit]:
                problems.append(f'{where}: {unit}/ may not include {shown} ({target}/ is not below it)')
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.dirname(here)
    allowed, toolkit = read_table(os.path.join(root, 'scripts', 'layers.txt'))
    problems = []
    for top in ('src', 'tools'):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    path = os.path.relpath(os.path.join(folder, name), root)
                    problems.extend(check_file(root, path, allowed, toolkit))
    for problem in problems:
        print(problem)
    if problems:
        print(f'layer check: {len(problems)} include(s) against scripts/layers.txt', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
