#!/usr/bin/env python3
"""Seeds of the DXF fuzz corpus, cut from the test drawings.

Each seed is one small DXF: one entity (with its vertices, attributes and
SEQEND) of a fixture drawing in an ENTITIES section, or one section of it
alone, some of them also as binary DXF. Run after make_fixtures.py.

Usage: make_fuzz_seeds.py FIXTURE_DIR OUT_DIR
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dxfbin  # noqa: E402

SOURCES = ["r12_cp1250.dxf", "r2000_cp1250.dxf", "r2018_utf8.dxf"]
CHILDREN = {b"VERTEX", b"ATTRIB", b"SEQEND"}


def records(tags):
    """Splits (code, value) pairs into records at each 0 tag."""
    out, cur = [], []
    for t in tags:
        if t[0] == 0 and cur:
            out.append(cur)
            cur = []
        cur.append(t)
    if cur:
        out.append(cur)
    return out


def text(tags):
    return b"".join(b"%3d\n%s\n" % (c, v) for c, v in tags)


def main():
    src_dir, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    for src in SOURCES:
        stem = src[:-4]
        tags = dxfbin.read_text_tags(open(os.path.join(src_dir, src), "rb").read())
        recs = records(tags)
        # Sections alone.
        sections, cur = [], None
        for r in recs:
            if r[0] == (0, b"SECTION"):
                cur = [r]
            elif cur is not None:
                cur.append(r)
                if r[0] == (0, b"ENDSEC"):
                    sections.append(cur)
                    cur = None
        for s in sections:
            name = s[0][1][1].decode() if len(s[0]) > 1 else "X"
            if name == "ENTITIES":
                continue
            blob = text([t for r in s for t in r]) + b"  0\nEOF\n"
            with open(os.path.join(out_dir, "%s_%s.dxf" % (stem, name.lower())), "wb") as f:
                f.write(blob)
        # One entity per seed.
        ents = next(s for s in sections if s[0][1][1] == b"ENTITIES")[1:-1]
        groups = []
        for r in ents:
            if r[0][1] in CHILDREN and groups:
                groups[-1].append(r)
            else:
                groups.append([r])
        seen = {}
        for g in groups:
            kind = g[0][0][1].decode()
            seen[kind] = seen.get(kind, 0) + 1
            body = [(0, b"SECTION"), (2, b"ENTITIES")] + [t for r in g for t in r] + [(0, b"ENDSEC"), (0, b"EOF")]
            name = "%s_%s_%d" % (stem, kind.lower(), seen[kind])
            with open(os.path.join(out_dir, name + ".dxf"), "wb") as f:
                f.write(text(body))
            if kind in ("LWPOLYLINE", "HATCH", "MTEXT", "INSERT", "POLYLINE", "DIMENSION", "MULTILEADER"):
                with open(os.path.join(out_dir, name + "_bin.dxf"), "wb") as f:
                    f.write(dxfbin.encode_binary(body, r12=stem.startswith("r12")))


if __name__ == "__main__":
    main()
