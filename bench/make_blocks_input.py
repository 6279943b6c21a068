#!/usr/bin/env python3
"""Writes the input of the DXF import benchmark with block references.

bench_blocks.dxf: an R2000 text DXF of 320 000 entities as users' drawings
have them: the lines, arcs and polylines of scripts/dxf/make_bench_input.py,
5 % block references (INSERT of eight small parts: holes, slots, marks) and
one linear dimension in 200, spread through the section in file order; and
bench_blocks_bin.dxf, its binary twin. The header, tables, blocks and the
dimensions' own blocks come from python3-ezdxf.

Usage: make_blocks_input.py OUTDIR [--entities N]
"""
import argparse
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "scripts", "dxf"))
import make_bench_input as plain  # noqa: E402

BLOCKS = 8


def frame(dims, rnd):
    import ezdxf
    doc = ezdxf.new("R2000", setup=True)
    doc.units = 4  # mm
    for i, name in enumerate(plain.LAYERS):
        doc.layers.add(name, color=i + 1)
    for b in range(BLOCKS):
        blk = doc.blocks.new("CZESC%d" % b)
        blk.add_circle((0, 0), 3 + b, dxfattribs={"layer": "OTWORY"})
        blk.add_line((-6 - b, 0), (6 + b, 0), dxfattribs={"layer": "OSIE"})
        blk.add_line((0, -6 - b), (0, 6 + b), dxfattribs={"layer": "OSIE"})
        blk.add_lwpolyline([(-10, -5), (10, -5, 0.4), (10, 5), (-10, 5)], format="xyb", close=True,
                           dxfattribs={"layer": "0"})
        blk.add_arc((0, 0), 8 + b, 20, 160)
    msp = doc.modelspace()
    for _ in range(dims):
        x, y = rnd.uniform(-5000, 5000), rnd.uniform(-5000, 5000)
        w = rnd.uniform(20, 400)
        msp.add_linear_dim(base=(x, y + 30), p1=(x, y), p2=(x + w, y), dimstyle="EZDXF").render()
    return plain.saved_frame(doc)


def inserts(n, owner, first_handle, rnd):
    out = []
    for i in range(n):
        scale = rnd.choice((0.5, 1.0, 1.0, 2.0))
        out.append("  0\nINSERT\n  5\n%X\n330\n%s\n100\nAcDbEntity\n  8\n%s\n100\nAcDbBlockReference\n"
                   "  2\nCZESC%d\n 10\n%s\n 20\n%s\n 30\n0.0\n 41\n%s\n 42\n%s\n 50\n%s\n" % (
                       first_handle + i, owner, plain.LAYERS[i % len(plain.LAYERS)], i % BLOCKS,
                       plain.num(rnd.uniform(-5000, 5000)), plain.num(rnd.uniform(-5000, 5000)),
                       plain.num(scale), plain.num(scale), plain.num(rnd.uniform(0, 360))))
    return out


def records(text):
    """The records of a run of DXF text, each starting with its 0 tag."""
    parts = text.split("  0\n")
    return ["  0\n" + p for p in parts if p]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    ap.add_argument("--entities", type=int, default=320000)
    a = ap.parse_args()
    os.makedirs(a.outdir, exist_ok=True)
    rnd = random.Random(5)
    n_ins = a.entities // 20
    n_dim = a.entities // 200
    text, owner, seed = frame(n_dim, rnd)
    start, end = plain.marker(text)
    ents = text.index("\n  2\nENTITIES\n") + len("\n  2\nENTITIES\n")
    dims = records(text[ents:start])
    body, h = plain.entities(a.entities - n_ins - n_dim, owner, seed + 16)
    body = records(body)
    refs = inserts(n_ins, owner, h, rnd)
    h += n_ins
    # Block references and dimensions in random places of the file order.
    extra = refs + dims
    slots = sorted(rnd.sample(range(len(body) + len(extra)), len(extra)))
    rnd.shuffle(extra)
    merged, k = [], 0
    for pos in range(len(body) + len(extra)):
        if k < len(slots) and slots[k] == pos:
            merged.append(extra[k])
            k += 1
        else:
            merged.append(body[pos - k])
    text = text[:ents] + "".join(merged) + text[end:]
    plain.write_pair(text, h, a.outdir, "bench_blocks")


if __name__ == "__main__":
    main()
