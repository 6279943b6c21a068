#!/usr/bin/env python3
"""Writes the input of the DXF reading benchmark.

bench_r2000.dxf: an R2000 text DXF with 320 000 entities (lines, arcs and
lightweight polylines on a few layers, about 68 MB) and bench_r2000_bin.dxf,
its binary twin. The document frame (header, tables, objects) comes from an
empty R2000 drawing of python3-ezdxf; the entities are written here.

Usage: make_bench_input.py OUTDIR [--entities N]
"""
import argparse
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dxfbin  # noqa: E402

LAYERS = ["KONTUR", "OTWORY", "OSIE", "POMOCNICZA"]


def frame():
    import ezdxf
    doc = ezdxf.new("R2000")
    for i, name in enumerate(LAYERS):
        doc.layers.add(name, color=i + 1)
    return saved_frame(doc)


def saved_frame(doc):
    """The text of an ezdxf drawing whose model space ends with one marker
    LINE where the generated entities go, its model space's handle (the
    entities' owner) and its next free handle."""
    msp = doc.modelspace()
    msp.add_line((0, 0), (1, 1))  # marks where the generated entities go
    path = os.path.join(os.environ.get("TMPDIR", "/tmp"), "vm_bench_frame_%d.dxf" % os.getpid())
    doc.saveas(path)
    text = open(path, "rb").read().decode("ascii")
    os.remove(path)
    return text, msp.block_record_handle, int(doc.header["$HANDSEED"], 16)


def marker(text):
    """Where the marker LINE of saved_frame() starts and where the entities
    section ends after it."""
    start = text.index("  0\nLINE\n", text.index("ENTITIES"))
    return start, text.index("  0\nENDSEC\n", start)


def num(v):
    return repr(round(v, 6))


def entities(n, owner, first_handle):
    rnd = random.Random(320000)
    out = []
    h = first_handle
    for i in range(n):
        layer = LAYERS[i % len(LAYERS)]
        kind = i % 10
        head = "  0\n%s\n  5\n%X\n330\n%s\n100\nAcDbEntity\n  8\n%s\n"
        x, y = rnd.uniform(-5000, 5000), rnd.uniform(-5000, 5000)
        if kind < 4:
            out.append(head % ("LINE", h, owner, layer))
            out.append("100\nAcDbLine\n 10\n%s\n 20\n%s\n 30\n0.0\n 11\n%s\n 21\n%s\n 31\n0.0\n" % (
                num(x), num(y), num(x + rnd.uniform(-200, 200)), num(y + rnd.uniform(-200, 200))))
        elif kind < 7:
            out.append(head % ("ARC", h, owner, layer))
            out.append("100\nAcDbCircle\n 10\n%s\n 20\n%s\n 30\n0.0\n 40\n%s\n100\nAcDbArc\n 50\n%s\n 51\n%s\n" % (
                num(x), num(y), num(rnd.uniform(1, 300)), num(rnd.uniform(0, 360)), num(rnd.uniform(0, 360))))
        else:
            nv = 6
            out.append(head % ("LWPOLYLINE", h, owner, layer))
            out.append("100\nAcDbPolyline\n 90\n%d\n 70\n%d\n 43\n0.0\n" % (nv, i % 2))
            for k in range(nv):
                out.append(" 10\n%s\n 20\n%s\n" % (num(x + rnd.uniform(-100, 100)), num(y + rnd.uniform(-100, 100))))
                if k % 3 == 1:
                    out.append(" 42\n%s\n" % num(rnd.uniform(-1, 1)))
        h += 1
    return "".join(out), h


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    ap.add_argument("--entities", type=int, default=320000)
    a = ap.parse_args()
    os.makedirs(a.outdir, exist_ok=True)
    text, owner, seed = frame()
    # The frame's single marker LINE is replaced by the generated entities.
    start, end = marker(text)
    body, next_handle = entities(a.entities, owner, seed + 16)
    text = text[:start] + body + text[end:]
    write_pair(text, next_handle, a.outdir, "bench_r2000")


def write_pair(text, next_handle, outdir, stem):
    """Sets $HANDSEED, writes STEM.dxf and its binary twin STEM_bin.dxf."""
    hs = text.index("$HANDSEED\n  5\n") + len("$HANDSEED\n  5\n")
    he = text.index("\n", hs)
    text = text[:hs] + "%X" % next_handle + text[he:]
    path = os.path.join(outdir, stem + ".dxf")
    with open(path, "w", newline="\n") as f:
        f.write(text)
    dxfbin.text_to_binary(path, os.path.join(outdir, stem + "_bin.dxf"))
    print(path, os.path.getsize(path))


if __name__ == "__main__":
    main()
