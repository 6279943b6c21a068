#!/usr/bin/env python3
"""Drawings written by python3-ezdxf in every DXF version, as text and as
binary DXF, for the tests of the program's DXF reader (opening a file as a
drawing), with what ezdxf itself makes of each case as the reference.

Each case lies on a layer of its own ("C_..."); import.json lists per file the
cases with the model entities expected on that layer (their classes in
order), ezdxf's dense curves of the case in world coordinates (projected to
xy), the texts (world position of the point the text hangs on, and its plain
text), dimensions (kind and measured value) and underlays, and the skipped
counts expected in the import report.

Usage: make_import_fixtures.py OUTDIR
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ezdxf  # noqa: E402
from ezdxf.math import OCS, Vec3  # noqa: E402
from make_geom_fixtures import dense, leaves, xy  # noqa: E402

VERSIONS = ["R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"]
TILT = (math.sqrt(0.5), 0.0, math.sqrt(0.5))


def wcs_xy(e, p):
    w = OCS(e.dxf.get("extrusion", (0, 0, 1))).to_wcs(p)
    return [w.x, w.y]


def text_ref(e):
    """World point and plain text of a TEXT or MTEXT as the reader places it."""
    if e.dxftype() == "MTEXT":
        return [e.dxf.insert.x, e.dxf.insert.y, e.plain_text()]
    aligned = (e.dxf.get("halign", 0), e.dxf.get("valign", 0)) not in ((0, 0), (3, 0), (5, 0))
    p = e.dxf.align_point if aligned and e.dxf.hasattr("align_point") else e.dxf.insert
    return wcs_xy(e, p) + [e.plain_text()]


KINDS = {0: "linear", 1: "aligned", 3: "diameter", 4: "radius", 5: "angular"}


def dim_ref(d):
    """Kind as written (ezdxf writes an aligned dimension as a rotated one)
    and the measured value in degrees or drawing units."""
    return [KINDS[d.dimension.dimtype & 15], d.dimension.get_measurement()]


class Cases:
    def __init__(self, doc):
        self.doc = doc
        self.msp = doc.modelspace()
        self.list = []

    def layer(self, name):
        if name not in self.doc.layers:
            self.doc.layers.add(name)
        return {"layer": name}

    def add(self, name, entity, kinds, paths=None, texts=None, dims=None):
        case = {"layer": name, "kinds": kinds, "paths": paths if paths is not None else [],
                "texts": texts or [], "dims": dims or []}
        self.list.append(case)
        return entity


def build(version):
    doc = ezdxf.new(version)
    doc.header["$INSUNITS"] = 4
    c = Cases(doc)
    msp = c.msp
    r12 = version == "R12"
    doc.layers.add("WYLACZONA", color=3).off()
    doc.layers.add("PUSTA", color=2)

    e = msp.add_line((0, 0), (100, 20), dxfattribs=c.layer("C_LINE"))
    c.add("C_LINE", e, ["Line"], dense(e))
    e = msp.add_point((5, -5), dxfattribs=c.layer("C_POINT"))
    c.add("C_POINT", e, ["PointEnt"], [[[5.0, -5.0]]])
    e = msp.add_circle((50, 50), 12.5, dxfattribs=c.layer("C_CIRCLE"))
    c.add("C_CIRCLE", e, ["Circle"], dense(e))
    e = msp.add_arc((100, 50), 20, 30, 300, dxfattribs=c.layer("C_ARC"))
    c.add("C_ARC", e, ["Arc"], dense(e))
    e = msp.add_arc((5, 0), 10, 10, 80, dxfattribs=dict(c.layer("C_ARC_MIRROR"), extrusion=(0, 0, -1)))
    c.add("C_ARC_MIRROR", e, ["Arc"], dense(e))
    e = msp.add_circle((1, 2, 3), 10, dxfattribs=dict(c.layer("C_CIRCLE_TILT"), extrusion=TILT))
    c.add("C_CIRCLE_TILT", e, ["Polyline"], dense(e))
    pts = [(0, 100, 0.5), (50, 100, 0), (50, 150, -0.25), (0, 150, 0)]
    if r12:
        e = msp.add_polyline2d(pts, format="xyb", close=True, dxfattribs=c.layer("C_POLY"))
    else:
        e = msp.add_lwpolyline(pts, format="xyb", close=True, dxfattribs=c.layer("C_POLY"))
    c.add("C_POLY", e, ["Polyline"], dense(e))
    e = msp.add_polyline3d([(0, 0, 0), (10, 5, 3), (20, 0, 6)], dxfattribs=c.layer("C_POLY3D"))
    c.add("C_POLY3D", e, ["Polyline"], [[[0, 0], [10, 5], [20, 0]]])
    e = msp.add_solid([(200, 0), (210, 0), (200, 5), (210, 5)], dxfattribs=c.layer("C_SOLID"))
    c.add("C_SOLID", e, ["Polyline"], dense(e))
    e = msp.add_text("środek %%c10", dxfattribs=dict(c.layer("C_TEXT"), height=3.5))
    e.set_pos((300, 10), align="MIDDLE_CENTER")
    c.add("C_TEXT", e, ["Text"], texts=[text_ref(e)])
    e = msp.add_text("lewy", dxfattribs=dict(c.layer("C_TEXT_LEFT"), height=2.5, rotation=30, insert=(300, 30)))
    c.add("C_TEXT_LEFT", e, ["Text"], texts=[text_ref(e)])
    for t in ("RAY", "XLINE"):
        if not r12:
            (msp.add_ray if t == "RAY" else msp.add_xline)((0, 0), (1, 1))

    # Block references: plain, nested and mirrored.
    blk = doc.blocks.new("BLK")
    blk.add_line((0, 0), (10, 0))
    blk.add_circle((5, 5), 2)
    blk.add_arc((0, 0), 4, 0, 90)
    outer = doc.blocks.new("OUTER")
    outer.add_blockref("BLK", (20, 0), dxfattribs={"rotation": 45})
    outer.add_line((0, 0), (0, 10))
    e = msp.add_blockref("BLK", (100, 100), dxfattribs=dict(c.layer("C_INSERT"), rotation=30, xscale=2, yscale=2))
    c.add("C_INSERT", e, ["Line", "Circle", "Arc"], [p for leaf in leaves(e) for p in dense(leaf)])
    e = msp.add_blockref("OUTER", (0, 300), dxfattribs=c.layer("C_NESTED"))
    c.add("C_NESTED", e, ["Line", "Circle", "Arc", "Line"], [p for leaf in leaves(e) for p in dense(leaf)])
    mir = doc.blocks.new("MIR")
    mir.add_text("AB", dxfattribs={"height": 2, "insert": (1, 2)})
    mir.add_solid([(10, 0), (20, 0), (10, 5), (20, 5)])
    mir.add_arc((0, 10), 3, 10, 80)
    e = msp.add_blockref("MIR", (400, 0), dxfattribs=dict(c.layer("C_MIRROR"), xscale=-1))
    ls = list(leaves(e))
    c.add("C_MIRROR", e, ["Text", "Polyline", "Arc"],
          [p for leaf in ls if leaf.dxftype() != "TEXT" for p in dense(leaf)],
          texts=[text_ref(leaf) for leaf in ls if leaf.dxftype() == "TEXT"])

    # Dimensions rendered by ezdxf.
    d = msp.add_linear_dim(base=(0, -20), p1=(0, -10), p2=(80, -10), dxfattribs=c.layer("C_DIM_LIN"))
    d.render()
    c.add("C_DIM_LIN", d, ["Dimension"], dims=[dim_ref(d)])
    d = msp.add_aligned_dim(p1=(0, -50), p2=(30, -10), distance=5, dxfattribs=c.layer("C_DIM_ALI"))
    d.render()
    c.add("C_DIM_ALI", d, ["Dimension"], dims=[dim_ref(d)])
    d = msp.add_radius_dim(center=(50, 50), radius=12.5, angle=45, dxfattribs=c.layer("C_DIM_RAD"))
    d.render()
    c.add("C_DIM_RAD", d, ["Dimension"], dims=[dim_ref(d)])
    d = msp.add_diameter_dim(center=(50, 50), radius=12.5, angle=135, dxfattribs=c.layer("C_DIM_DIA"))
    d.render()
    c.add("C_DIM_DIA", d, ["Dimension"], dims=[dim_ref(d)])
    if not r12:
        d = msp.add_angular_dim_3p(base=(130, 130), center=(100, 100), p1=(150, 100), p2=(100, 150),
                                   dxfattribs=c.layer("C_DIM_ANG"))
        d.render()
        c.add("C_DIM_ANG", d, ["Dimension"], dims=[dim_ref(d)])

    if not r12:
        e = msp.add_ellipse((150, 50), major_axis=(40, 0), ratio=0.5, dxfattribs=c.layer("C_ELLIPSE"))
        c.add("C_ELLIPSE", e, ["Ellipse"], dense(e))
        e = msp.add_ellipse((150, 150), major_axis=(30, 10), ratio=0.4, start_param=0, end_param=math.pi / 2,
                            dxfattribs=dict(c.layer("C_ELLIPSE_MIRROR"), extrusion=(0, 0, -1)))
        c.add("C_ELLIPSE_MIRROR", e, ["Ellipse"], dense(e))
        e = msp.add_open_spline([(0, 500), (30, 560), (70, 450), (100, 520)], dxfattribs=c.layer("C_SPLINE"))
        c.add("C_SPLINE", e, ["Polyline"], dense(e))
        e = msp.add_mtext("pierwsza\\Pdruga", dxfattribs=dict(c.layer("C_MTEXT"), char_height=2.5,
                                                               insert=(300, 60), attachment_point=5))
        c.add("C_MTEXT", e, ["Text"], texts=[[300.0, 60.0, "pierwsza\ndruga"]])
        h = msp.add_hatch(color=3, dxfattribs=c.layer("C_HATCH"))
        h.set_pattern_fill("ANSI31", scale=2, angle=30)
        h.paths.add_polyline_path([(500, 0), (600, 0), (600, 80), (500, 80)], is_closed=True)
        ep = h.paths.add_edge_path()
        ep.add_line((520, 20), (560, 20))
        ep.add_arc((560, 40), 20, -90, 90)
        ep.add_line((560, 60), (520, 60))
        ep.add_line((520, 60), (520, 20))
        c.add("C_HATCH", h, ["Hatch"], dense(h))
        c.list[-1]["hatch"] = {"pattern": "ANSI31", "scale": 2.0, "angle": 30.0, "loops": 2}
        e = msp.add_leader([(700, 0), (720, 20), (740, 20)], dxfattribs=c.layer("C_LEADER"))
        c.add("C_LEADER", e, None)
        # An image next to the drawing.
        idef = doc.add_image_def(filename="obraz.png", size_in_pixel=(640, 480))
        msp.add_image(idef, insert=(-200, 0), size_in_units=(160, 120), rotation=0,
                      dxfattribs=c.layer("C_IMAGE"))

    # Skipped things.
    msp.add_line((0, 0), (1, 1), dxfattribs={"layer": "ASHADE"})
    skipped = {"warstwa ASHADE": 1}
    if not r12:
        skipped.update({"RAY": 1, "XLINE": 1})
    return doc, c.list, skipped


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "obraz.png"), "wb") as fh:
        fh.write(b"\x89PNG\r\n\x1a\n")
    files = []
    for v in VERSIONS:
        doc, cases, skipped = build(v)
        for binary in (False, True):
            name = "import_%s%s.dxf" % (v, "_bin" if binary else "")
            doc.saveas(os.path.join(out_dir, name), fmt="bin" if binary else "asc")
            files.append({"file": name, "version": v, "binary": binary, "cases": cases, "skipped": skipped,
                          "images": 0 if v == "R12" else 1})
    with open(os.path.join(out_dir, "import.json"), "w", encoding="utf-8") as fh:
        json.dump({"files": files}, fh)
    with open(os.path.join(out_dir, "import_fixtures.txt"), "w") as fh:
        fh.write("\n".join(f["file"] for f in files) + "\n")


if __name__ == "__main__":
    main()
