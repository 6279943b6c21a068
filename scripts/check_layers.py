#!/usr/bin/env python3
"""Fails when a source file includes a header against the layer order.

    core  <-  fileio, engine, render  <-  gui  <-  app

A layer may include only itself and the layers to its left. The toolkit-free
layers (core, fileio, engine) never include a Qt header nor a layer's qt/
half; fileio/qt paints sheets through render, the one edge from a qt/ half
across its row. tools/, tests/, bench/ and fuzz/ drive the layers and may
include anything, so they are not scanned.

Inside core the rooms have an order of their own:

    geom  <-  services  <-  model  <-  modify, library  <-  analysis  <-  edit

(analysis stands on modify's segments; library on the model alone). A room
includes itself and the rooms CORE_ROOMS gives it; every source of core lies
in a room, none at its top or in a folder that is not one.

Usage: check_layers.py ROOT   (prints every wrong include; exit 1 if any)
"""
import os
import re
import sys

# What each part of a layer may include; every subfolder belongs to its part.
ALLOWED = {
    "core": {"core"},
    "fileio": {"core", "fileio"},
    "fileio/qt": {"core", "fileio", "fileio/qt", "render"},
    "engine": {"core", "engine"},
    "engine/qt": {"core", "engine", "engine/qt"},
    "render": {"core", "render"},
    "gui": {"core", "fileio", "fileio/qt", "engine", "engine/qt", "render", "gui"},
}
ALLOWED["app"] = set().union(*ALLOWED.values()) | {"app"}
# What each room of core may include besides itself.
CORE_ROOMS = {
    "geom": set(),
    "services": {"geom"},
    "model": {"geom", "services"},
    "modify": {"geom", "services", "model"},
    "library": {"geom", "services", "model"},
    "analysis": {"geom", "services", "model", "modify"},
    "edit": {"geom", "services", "model", "modify", "analysis"},
}
TOOLKIT_FREE = {"core", "fileio", "engine"}
# Folders outside the layers that a layer must not reach either.
OUTSIDE = ("tools", "tests", "bench", "fuzz")

SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".inc", ".ipp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Qt's headers: the class headers (<QString>), the module folders
# (<QtCore/QString>, <QtCore/qstring.h>, <qt6/QtCore/...>) and the lower-case
# files behind them (<qstring.h>, <q20algorithm.h>), which Qt's include paths
# reach as well. A lower-case name that the tree itself holds is the
# project's; GCC's own q*.h headers are no Qt.
QT_HEADER = re.compile(r"^Q[A-Za-z0-9]*$|^Qt[A-Za-z0-9]*/|^qt[0-9]+/")
QT_LOWER_HEADER = re.compile(r"^q[a-z0-9_]*\.h$")
NOT_QT = {"quadmath.h", "quadmath_weak.h"}


def part_of(rel):
    """The layer part of a path relative to ROOT, or None outside the layers."""
    parts = rel.replace(os.sep, "/").split("/")
    if len(parts) < 2:
        return None
    if parts[0] in ALLOWED:
        if parts[0] in TOOLKIT_FREE and len(parts) > 2 and parts[1] == "qt":
            return parts[0] + "/qt"
        return parts[0]
    if parts[0] in OUTSIDE:
        return parts[0]
    return None


def room_of(rel):
    """The room of core a path relative to ROOT lies in ("" at core's top or
    in a folder that is not a room), or None outside core."""
    parts = rel.replace(os.sep, "/").split("/")
    if parts[0] != "core" or len(parts) < 2:
        return None
    return parts[1] if len(parts) > 2 and parts[1] in CORE_ROOMS else ""


def target_path(root, including, quote, name):
    """The path relative to ROOT an include names, or None for a header outside the tree."""
    candidates = []
    if quote == '"':
        candidates.append(os.path.join(os.path.dirname(including), name))
    candidates.append(os.path.join(root, name))
    for c in candidates:
        if os.path.isfile(c):
            rel = os.path.relpath(os.path.realpath(c), os.path.realpath(root))
            return None if rel.startswith("..") else rel.replace(os.sep, "/")
    # A quoted name under a layer folder that does not exist (yet) still says
    # where it points.
    return name if quote == '"' and part_of(name) is not None else None


def core_wrong(rel, n, name, target):
    """The complaint about an include from core against the rooms' order, or None."""
    room, to = room_of(rel), room_of(target)
    if to is None or to == "" or room == to:
        return None
    may = ", ".join(sorted(CORE_ROOMS[room] | {room}))
    if to not in CORE_ROOMS[room]:
        return f"{rel}:{n}: includes {name} of core/{to} (core/{room} may include {may})"
    return None


def check(root):
    wrong = []
    for top in ALLOWED:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for f in sorted(files):
                if not f.endswith(SOURCE_EXT):
                    continue
                path = os.path.join(folder, f)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                part = part_of(rel)
                if room_of(rel) == "" and f.endswith(SOURCE_EXT):
                    wrong.append(f"{rel}: lies in no room of core ({', '.join(sorted(CORE_ROOMS))})")
                    continue
                with open(path, encoding="utf-8", errors="replace") as src:
                    for n, line in enumerate(src, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        quote, name = m.groups()
                        target = target_path(root, path, quote, name)
                        qt = QT_HEADER.match(name) or (
                            target is None and QT_LOWER_HEADER.match(name) and name not in NOT_QT)
                        if part.split("/")[0] in TOOLKIT_FREE and "/" not in part and qt:
                            wrong.append(f"{rel}:{n}: includes Qt header <{name}> (toolkit-free)")
                            continue
                        if target is None:
                            continue
                        to = part_of(target)
                        if to is not None and to not in ALLOWED[part]:
                            may = ", ".join(sorted(ALLOWED[part]))
                            wrong.append(f"{rel}:{n}: includes {name} of {to} ({part} may include {may})")
                        elif part == "core":
                            w = core_wrong(rel, n, name, target)
                            if w:
                                wrong.append(w)
    return wrong


def main(argv):
    if len(argv) != 2 or not os.path.isdir(argv[1]):
        print("usage: check_layers.py ROOT", file=sys.stderr)
        return 2
    wrong = check(argv[1])
    for w in wrong:
        print(w)
    if wrong:
        print(f"check_layers: {len(wrong)} include(s) against the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
