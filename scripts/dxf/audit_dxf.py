#!/usr/bin/env python3
"""Independent check of DXF files written by the program: python3-ezdxf
reads each file and audits it.

Usage: audit_dxf.py FILE...
Prints one JSON line per file: {"file", "version", "errors", "fixes",
"messages", "entities", "blocks", "layers", "appids", "codepage"}; the exit code is 1 when
a file cannot be read at all.
"""
import json
import sys


def check(path):
    import ezdxf
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    counts = {}
    for e in doc.modelspace():
        counts[e.dxftype()] = counts.get(e.dxftype(), 0) + 1
    messages = [str(m.message) for m in auditor.errors] + ["fix: " + str(m.message) for m in auditor.fixes]
    return {
        "file": path,
        "version": doc.dxfversion,
        "errors": len(auditor.errors),
        "fixes": len(auditor.fixes),
        "messages": messages[:20],
        "entities": counts,
        "blocks": sorted(b.name for b in doc.blocks),
        "layers": sorted(layer.dxf.name for layer in doc.layers),
        "appids": sorted(a.dxf.name for a in doc.appids),
        "codepage": doc.header.get("$DWGCODEPAGE", ""),
    }


def main():
    failed = False
    for path in sys.argv[1:]:
        try:
            out = check(path)
        except Exception as exc:  # reported, not raised: the caller reads the JSON
            out = {"file": path, "exception": "%s: %s" % (type(exc).__name__, exc)}
            failed = True
        print(json.dumps(out, ensure_ascii=True))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
