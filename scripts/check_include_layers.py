#!/usr/bin/env python3
"""Checks that every #include under src/ points down the layers.

The module's layers, top to bottom: shell -> workspace -> detection -> services, and beneath
them base and channel, which include only themselves. The module's entry (app/app_entry.*)
may reach all of the module. The host includes only its own files, base, channel and the
module's entry header; nothing in the module or below includes the host.

A quoted include is resolved the way the build resolves it: beside the including file first,
then in the include folders. Each include that runs against the layers is printed as
file:line; the exit status is 1 when there is any.

Usage: check_include_layers.py <src folder>
"""

import re
import sys
from pathlib import Path

# Longest prefix first: a path's layer is the first whose folder holds it.
LAYER_OF_PREFIX = [
    ("app/shell/", "shell"),
    ("app/workspace/", "workspace"),
    ("app/detection/", "detection"),
    ("app/services/", "services"),
    ("app/", "entry"),
    ("base/", "base"),
    ("channel/", "channel"),
    ("host/", "host"),
]

MODULE = {"shell", "workspace", "detection", "services"}
ALLOWED = {
    "entry": MODULE | {"entry", "base", "channel"},
    "shell": {"shell", "workspace", "detection", "services", "base", "channel"},
    "workspace": {"workspace", "detection", "services", "base", "channel"},
    "detection": {"detection", "services", "base", "channel"},
    "services": {"services", "base", "channel"},
    "base": {"base"},
    "channel": {"channel"},
    "host": {"host", "base", "channel"},
}
# What the host may take from the module: its entry points, and nothing else.
HOST_MAY_INCLUDE = {"app/app_entry.h"}

# The include folders the targets put on the compiler's path, in order.
INCLUDE_ROOTS = ["", "app", "host", "host/linux"]

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".inc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# Files the build generates (moc output) are not in the tree.
GENERATED = re.compile(r"(\.moc|^moc_.*\.cpp|^ui_.*\.h)$")


def layer_of(relative):
    for prefix, layer in LAYER_OF_PREFIX:
        if relative.startswith(prefix):
            return layer
    return None


def resolve(src, including, name):
    for folder in [including.parent] + [src / root for root in INCLUDE_ROOTS]:
        candidate = folder / name
        if candidate.is_file():
            return candidate.resolve()
    return None


def generated_place(src, including, name):
    """Where a header the build generates (not in the tree) belongs: beside the including file,
    or in the folder of the tree its path names."""
    if "/" not in name:
        return (including.parent / name).relative_to(src).as_posix()
    for root in INCLUDE_ROOTS:
        folder = src / root / name.split("/")[0]
        if folder.is_dir():
            return (src / root / name).relative_to(src).as_posix()
    return None


def findings(src):
    """Every include against the layers under src, as (file, line, text), in file order."""
    src = Path(src).resolve()
    found = []
    for path in sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file()):
        relative = path.relative_to(src).as_posix()
        layer = layer_of(relative)
        if layer is None:
            continue
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, start=1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            if GENERATED.search(Path(name).name):
                continue
            target = resolve(src, path, name)
            if target is None:
                target_relative = generated_place(src, path, name)
                if target_relative is None:
                    found.append((relative, number, f'"{name}" names no folder of the tree'))
                    continue
            else:
                try:
                    target_relative = target.relative_to(src).as_posix()
                except ValueError:
                    found.append((relative, number, f'"{name}" lies outside src/'))
                    continue
            target_layer = layer_of(target_relative)
            if target_layer in ALLOWED[layer]:
                continue
            if layer == "host" and target_relative in HOST_MAY_INCLUDE:
                continue
            found.append((relative, number, f'{layer} includes {target_layer or "an unlayered file"} ({target_relative})'))
    return found


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    src = Path(argv[1])
    found = findings(src)
    for relative, number, why in found:
        print(f"src/{relative}:{number}: {why}")
    if found:
        print(f"{len(found)} include(s) run against the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
