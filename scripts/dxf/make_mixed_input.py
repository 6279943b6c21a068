#!/usr/bin/env python3
"""Writes the mixed drawing of the window and canvas benchmarks as DXF.

bench_mixed.dxf: an R2000 text DXF of 100 000 objects on a 400 x 250 grid of
10 mm cells, one object a cell, as users' drawings have them: lines, arcs,
circles and polylines (80 %), texts (15 %, a fifth of them two-line MTEXT)
and block references (5 %, eight blocks of six entities: a hole with its
axes, a plate with a rounded side, an arc and a small hole). Opened, it is
125 000 objects. bench_mixed_bin.dxf is its binary twin.

The same drawing is built in memory by bench/bench_mixed_drawing.h: both
draw from one generator (a 64-bit linear congruential one, the numbers
written in full), so what a benchmark builds is what the program opens
from this file (the expanded block references up to the last bit of the
transform).

Usage: make_mixed_input.py OUTDIR
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_bench_input as plain  # noqa: E402

COLS, ROWS, CELL = 400, 250, 10.0
LAYERS = ["KONTUR", "OTWORY", "GIECIE", "UKRYTE", "OPIS"]
AXIS_LAYER = "OSIE"
BLOCKS = 8
MASK = (1 << 64) - 1


class Lcg:
    """bench/bench_drawing.h's generator, to the bit."""

    def __init__(self):
        self.s = 0x9E3779B97F4A7C15

    def next(self):
        self.s = (self.s * 6364136223846793005 + 1442695040888963407) & MASK
        return (self.s >> 11) * (1.0 / 9007199254740992.0)

    def within(self, a, b):
        return a + (b - a) * self.next()


def block_size(b):
    return 2.0 + 0.2 * b


def frame():
    import ezdxf
    doc = ezdxf.new("R2000", setup=True)
    doc.units = 4  # mm
    for i, name in enumerate(LAYERS):
        doc.layers.add(name, color=i + 1, linetype="HIDDEN" if name == "UKRYTE" else "Continuous")
    doc.layers.add(AXIS_LAYER, color=6, linetype="CENTER")
    for b in range(BLOCKS):
        r = block_size(b)
        blk = doc.blocks.new("DETAL%d" % b)
        blk.add_circle((0, 0), r, dxfattribs={"layer": "OTWORY"})
        blk.add_line((-r - 1, 0), (r + 1, 0), dxfattribs={"layer": AXIS_LAYER})
        blk.add_line((0, -r - 1), (0, r + 1), dxfattribs={"layer": AXIS_LAYER})
        blk.add_lwpolyline([(-4, -3, 0), (4, -3, 0.4), (4, 3, 0), (-4, 3, 0)], format="xyb", close=True,
                           dxfattribs={"layer": "0"})
        blk.add_arc((0, 0), r + 0.8, 20, 160, dxfattribs={"layer": "0"})
        blk.add_circle((2.8, 2.0), 0.5, dxfattribs={"layer": "0"})
    return plain.saved_frame(doc)


def num(v):
    return repr(float(v))


def escaped(s):
    """Non-ASCII letters as the \\U+XXXX escapes of an R2000 file."""
    return "".join(c if ord(c) < 128 else "\\U+%04X" % ord(c) for c in s)


def entities(owner, first_handle):
    rnd = Lcg()
    out = []
    h = first_handle
    curves = 0
    texts = 0
    for n in range(COLS * ROWS):
        x0, y0 = (n % COLS) * CELL, (n // COLS) * CELL
        cx, cy = x0 + CELL / 2, y0 + CELL / 2
        layer = LAYERS[(n // 50) % 5]
        slot = n % 20
        head = "  0\n%s\n  5\n%X\n330\n%s\n100\nAcDbEntity\n  8\n%s\n"
        if slot == 19:
            b = (n // 20) % BLOCKS
            scale = (0.5, 0.75, 1.0)[int(rnd.next() * 3)]
            x, y = cx + rnd.within(-0.5, 0.5), cy + rnd.within(-0.5, 0.5)
            rot = rnd.within(0, 360)
            out.append(head % ("INSERT", h, owner, layer))
            out.append("100\nAcDbBlockReference\n  2\nDETAL%d\n 10\n%s\n 20\n%s\n 30\n0.0\n 41\n%s\n 42\n%s\n"
                       " 43\n%s\n 50\n%s\n" % (b, num(x), num(y), num(scale), num(scale), num(scale), num(rot)))
        elif slot in (4, 10, 16):
            x, y = x0 + rnd.within(0, 2), y0 + rnd.within(0, 4)
            height = rnd.within(2.5, 6)
            text = ("Otwór Ø" if n % 3 == 0 else "Poz. ") + str(n % 997)
            k = texts
            texts += 1
            if k % 5 == 0:
                out.append(head % ("MTEXT", h, owner, layer))
                out.append("100\nAcDbMText\n 10\n%s\n 20\n%s\n 30\n0.0\n 40\n%s\n 71\n7\n 72\n1\n  1\n%s\n" % (
                    num(x), num(y), num(height), escaped(text + "\\Pgr. 2 mm")))
            else:
                out.append(head % ("TEXT", h, owner, layer))
                out.append("100\nAcDbText\n 10\n%s\n 20\n%s\n 30\n0.0\n 40\n%s\n  1\n%s\n" % (
                    num(x), num(y), num(height), escaped(text)))
                if k % 7 == 3:
                    out.append(" 50\n90.0\n")
                if k % 4 == 1:
                    out.append(" 72\n1\n 11\n%s\n 21\n%s\n 31\n0.0\n" % (num(x), num(y)))
                out.append("100\nAcDbText\n")
        else:
            kind = curves % 4
            curves += 1
            if kind == 0:
                x1, y1 = x0 + rnd.within(0, 4), y0 + rnd.within(0, 10)
                x2, y2 = x0 + rnd.within(6, 25), y0 + rnd.within(0, 10)
                out.append(head % ("LINE", h, owner, layer))
                out.append("100\nAcDbLine\n 10\n%s\n 20\n%s\n 30\n0.0\n 11\n%s\n 21\n%s\n 31\n0.0\n" % (
                    num(x1), num(y1), num(x2), num(y2)))
            elif kind == 1:
                a0 = rnd.within(0, 360)
                r = rnd.within(2, 5)
                a1 = a0 + rnd.within(30, 300)
                out.append(head % ("ARC", h, owner, layer))
                out.append("100\nAcDbCircle\n 10\n%s\n 20\n%s\n 30\n0.0\n 40\n%s\n100\nAcDbArc\n 50\n%s\n 51\n%s\n"
                           % (num(cx), num(cy), num(r), num(a0), num(a1)))
            elif kind == 2:
                r = rnd.within(1, 4.5)
                out.append(head % ("CIRCLE", h, owner, layer))
                out.append("100\nAcDbCircle\n 10\n%s\n 20\n%s\n 30\n0.0\n 40\n%s\n" % (num(cx), num(cy), num(r)))
            else:
                k = 4 + int(rnd.within(0, 5))
                verts = []
                for _ in range(k):
                    vx, vy = x0 + rnd.within(0, CELL), y0 + rnd.within(0, CELL)
                    bulge = rnd.within(-0.6, 0.6) if rnd.next() < 0.3 else 0.0
                    verts.append((vx, vy, bulge))
                closed = 1 if rnd.next() < 0.5 else 0
                out.append(head % ("LWPOLYLINE", h, owner, layer))
                out.append("100\nAcDbPolyline\n 90\n%d\n 70\n%d\n 43\n0.0\n" % (k, closed))
                for vx, vy, bulge in verts:
                    out.append(" 10\n%s\n 20\n%s\n" % (num(vx), num(vy)))
                    if bulge != 0.0:
                        out.append(" 42\n%s\n" % num(bulge))
        h += 1
    return "".join(out), h


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    a = ap.parse_args()
    os.makedirs(a.outdir, exist_ok=True)
    text, owner, seed = frame()
    start, end = plain.marker(text)
    body, next_handle = entities(owner, seed + 16)
    text = text[:start] + body + text[end:]
    plain.write_pair(text, next_handle, a.outdir, "bench_mixed")


if __name__ == "__main__":
    main()
