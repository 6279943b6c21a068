#!/usr/bin/env python3
"""Plants includes in a small fake tree and runs check_layers.py on it: each
wrong include must fail the check (and be named), each allowed one pass."""
import os
import subprocess
import sys
import tempfile

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

# Headers every case can point at.
TREE = [
    "core/geom/geom.h", "core/services/errlog.h", "core/model/entities.h", "core/model/sub/deep.h", "core/model/quad.h",
    "core/modify/seg.h", "core/library/families.h", "core/analysis/parts.h", "core/edit/join.h",
    "fileio/reader.h", "fileio/qt/sheet.h",
    "engine/tool.h", "engine/qt/adapter.h", "render/renderer.h", "gui/canvas/canvas.h",
    "app/window.h", "tools/probe/probe.h", "tests/support/paths.h", "fuzz/entry.h",
]

# (including file, include line, passes)
CASES = [
    ("core/model/a.cpp", '#include "core/geom/geom.h"', True),
    ("core/model/a.cpp", '#include "render/renderer.h"', False),
    ("core/model/sub/a.h", '#include "fileio/reader.h"', False),
    ("core/model/sub/a.h", '#include "../../../render/renderer.h"', False),
    ("core/model/sub/a.h", '#include "deep.h"', True),
    ("core/model/a.cpp", "#include <render/renderer.h>", False),
    ("core/model/a.cpp", "  #  include \"gui/canvas/canvas.h\"", False),
    ("core/model/a.cpp", "#include <QString>", False),
    ("core/model/a.cpp", "#include <QtCore/QString>", False),
    # Qt's lower-case headers, bare or in their module folders, with angles
    # or quotes; a project header of such a name and GCC's quadmath.h are no Qt.
    ("core/model/a.cpp", "#include <qstring.h>", False),
    ("engine/e.cpp", '#include "qglobal.h"', False),
    ("fileio/r.cpp", "#include <q20algorithm.h>", False),
    ("core/model/a.cpp", "#include <QtCore/qstring.h>", False),
    ("core/model/a.cpp", "#include <qt6/QtCore/QString>", False),
    ("fileio/qt/s.cpp", "#include <qstring.h>", True),
    ("core/model/a.cpp", '#include "quad.h"', True),
    ("core/model/a.cpp", "#include <quadmath.h>", True),
    ("fileio/r.cpp", "#include <qpdf/QPDF.hh>", True),
    ("core/model/a.cpp", "#include <queue>", True),
    ("core/model/a.cpp", '#include "tests/support/paths.h"', False),
    # The rooms of core: geometry at the bottom, services on it, the model on
    # both, the editing kernel and the library on the model, analysis on the
    # kernel, the whole-selection edits on top.
    ("core/geom/a.cpp", '#include "core/model/entities.h"', False),
    ("core/geom/a.cpp", '#include "core/services/errlog.h"', False),
    ("core/services/a.cpp", '#include "core/geom/geom.h"', True),
    ("core/services/a.cpp", '#include "core/model/entities.h"', False),
    ("core/services/a.cpp", '#include "core/edit/join.h"', False),
    ("core/model/a.cpp", '#include "core/services/errlog.h"', True),
    ("core/model/a.cpp", '#include "core/edit/join.h"', False),
    ("core/model/a.cpp", '#include "core/analysis/parts.h"', False),
    ("core/model/sub/a.h", '#include "../../edit/join.h"', False),
    ("core/model/a.cpp", '#include "core/model/sub/deep.h"', True),
    ("core/modify/a.cpp", '#include "core/model/entities.h"', True),
    ("core/modify/a.cpp", '#include "core/analysis/parts.h"', False),
    ("core/library/a.cpp", '#include "core/modify/seg.h"', False),
    ("core/analysis/a.cpp", '#include "core/modify/seg.h"', True),
    ("core/analysis/a.cpp", '#include "core/edit/join.h"', False),
    ("core/edit/a.cpp", '#include "core/analysis/parts.h"', True),
    ("core/edit/a.cpp", '#include "core/library/families.h"', False),
    ("fileio/dxf/r.cpp", '#include "core/model/sub/deep.h"', True),
    ("fileio/dxf/r.cpp", '#include "core/edit/join.h"', True),
    ("fileio/dxf/r.cpp", '#include "engine/tool.h"', False),
    ("fileio/r.cpp", '#include "fileio/qt/sheet.h"', False),
    ("fileio/r.cpp", '#include "render/renderer.h"', False),
    ("fileio/qt/s.cpp", '#include "render/renderer.h"', True),
    ("fileio/qt/s.cpp", "#include <QPainter>", True),
    ("fileio/qt/s.cpp", '#include "engine/qt/adapter.h"', False),
    ("engine/e.cpp", '#include "engine/qt/adapter.h"', False),
    ("engine/qt/u.cpp", '#include "engine/tool.h"', True),
    ("engine/qt/u.cpp", '#include "render/renderer.h"', False),
    ("render/r.cpp", '#include "fileio/reader.h"', False),
    ("render/sub/r.cpp", '#include "gui/canvas/canvas.h"', False),
    ("gui/canvas/c.cpp", '#include "fileio/qt/sheet.h"', True),
    ("gui/canvas/c.cpp", '#include "engine/qt/adapter.h"', True),
    ("gui/canvas/c.cpp", '#include "app/window.h"', False),
    ("gui/canvas/c.cpp", '#include "tools/probe/probe.h"', False),
    ("app/main.cpp", '#include "gui/canvas/canvas.h"', True),
    ("app/main.cpp", '#include "fuzz/entry.h"', False),
    ("tools/probe/p.cpp", '#include "gui/canvas/canvas.h"', True),
    ("tests/core/t.cpp", '#include "app/window.h"', True),
    ("core/model/a.cpp", '#include "render/not_there_yet.h"', False),
    ("core/model/a.cpp", '// #include "render/renderer.h" was here', True),
]

# Sources of core outside its rooms: at its top, or in a folder that is not one.
ROOMLESS = ["core/a.cpp", "core/other/a.h"]


def run(root):
    return subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)


sys.dont_write_bytecode = True  # tests write nothing into the source tree
sys.path.insert(0, os.path.dirname(CHECKER))
import check_layers  # noqa: E402


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="vm_layers_") as tmp:
        for n, (src, line, passes) in enumerate(CASES):
            root = os.path.join(tmp, str(n))
            for h in TREE:
                os.makedirs(os.path.dirname(os.path.join(root, h)), exist_ok=True)
                open(os.path.join(root, h), "w").close()
            path = os.path.join(root, src)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write("// planted\n" + line + "\n")
            wrong = check_layers.check(root)
            if passes and wrong:
                failures.append(f"{src}: {line!r} should pass, got {wrong}")
            named = [w for w in wrong if w.startswith(f"{src}:2:")]
            if not passes and (not named or named != wrong):
                failures.append(f"{src}: {line!r} should fail at line 2, got {wrong}")
        for n, src in enumerate(ROOMLESS):
            root = os.path.join(tmp, f"roomless{n}")
            path = os.path.join(root, src)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write("// planted\n#include <queue>\n")
            wrong = check_layers.check(root)
            if len(wrong) != 1 or not wrong[0].startswith(f"{src}: lies in no room"):
                failures.append(f"{src}: should lie in no room, got {wrong}")
        # The command itself: exit 1 and the line on a wrong include, 0 on the tree without it.
        r = run(os.path.join(tmp, "1"))
        if r.returncode != 1 or "core/model/a.cpp:2: includes render/renderer.h" not in r.stdout:
            failures.append(f"command on a wrong include: {r.returncode} {r.stdout.strip()}")
        r = run(os.path.join(tmp, "0"))
        if r.returncode != 0 or r.stdout:
            failures.append(f"command on a right include: {r.returncode} {r.stdout.strip()}")
    for f in failures:
        print(f)
    print(f"{len(CASES)} planted includes, {len(ROOMLESS)} sources outside the rooms and the command checked, {len(failures)} judged wrong")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
