#!/usr/bin/env python3
"""Test drawings for the geometry services of the DXF layer, made with
python3-ezdxf, with ezdxf's own results as the independent reference.

geom.dxf holds curves under plain, mirrored and tilted extrusions, splines,
hatches with edge and polyline paths, nested, mirrored, non-uniformly scaled
and tilted block references, a MINSERT, attributes, a dimension, a leader and
a multileader. geom.json lists the cases by handle with what ezdxf makes of
them, projected to xy: each curve flattened densely (0.0005, so it stands for
the true curve), each exploded tree as the dense paths of its leaves and the
insertion points and heights of its texts. bomb.dxf is a "block bomb": ten
blocks each inserting the next ten times.

Usage: make_geom_fixtures.py OUTDIR
"""
import json
import math
import os
import sys

import ezdxf
from ezdxf import path
from ezdxf.math import OCS, ConstructionArc, Vec2, Vec3, bulge_to_arc
from ezdxf.math.bspline import closed_uniform_bspline
from ezdxf.render import mleader

DENSE = 0.0005


def xy(points):
    return [[round(p.x, 9), round(p.y, 9)] for p in points]


def to_world(ocs, pts, elevation=0.0):
    return [ocs.to_wcs(Vec3(p.x, p.y, elevation)) for p in pts]


def hatch_ref(h):
    """Dense points of every edge of a hatch's paths, through ezdxf's own
    construction tools (exact points, unlike its Bezier paths)."""
    ocs = OCS(h.dxf.get("extrusion", (0, 0, 1)))
    elev = h.dxf.get("elevation", Vec3()).z
    out = []
    for p in h.paths:
        if hasattr(p, "vertices"):
            vs = list(p.vertices)
            n = len(vs)
            for i in range(n if p.is_closed else n - 1):
                s0, s1 = Vec2(vs[i][0], vs[i][1]), Vec2(vs[(i + 1) % n][0], vs[(i + 1) % n][1])
                bulge = vs[i][2] if len(vs[i]) > 2 else 0.0
                if bulge:
                    c, a0, a1, r = bulge_to_arc(s0, s1, bulge)
                    pts = ConstructionArc(c, r, math.degrees(a0), math.degrees(a1)).flattening(DENSE)
                else:
                    pts = [s0, s1]
                out.append(xy(to_world(ocs, list(pts), elev)))
        else:
            for e in p.edges:
                pts = [e.start, e.end] if e.type.value == 1 else list(e.construction_tool().flattening(DENSE))
                out.append(xy(to_world(ocs, pts, elev)))
    return out


def dense(e):
    """An entity's curve in world coordinates, flattened densely with exact points."""
    t = e.dxftype()
    if t == "POINT":
        return [xy([e.dxf.location])]
    if t == "LINE":
        return [xy([e.dxf.start, e.dxf.end])]
    if t in ("CIRCLE", "ARC", "ELLIPSE", "SPLINE"):
        return [xy(e.flattening(DENSE))]
    if t in ("LWPOLYLINE", "POLYLINE"):
        out = []
        for v in e.virtual_entities():
            out += dense(v)
        return out
    if t in ("SOLID", "TRACE"):
        ocs = OCS(e.dxf.get("extrusion", (0, 0, 1)))
        return [xy([ocs.to_wcs(e.dxf.get("vtx%d" % i)) for i in (0, 1, 3, 2, 0)])]
    if t == "HATCH":
        return hatch_ref(e)
    raise TypeError(t)


def curve_ref(e):
    return [xy(e.flattening(DENSE))]


def text_of(e):
    if e.dxftype() == "MTEXT":
        return [e.dxf.insert.x, e.dxf.insert.y, e.dxf.char_height]
    ocs = OCS(e.dxf.get("extrusion", (0, 0, 1)))
    p = ocs.to_wcs(e.dxf.insert)
    return [p.x, p.y, e.dxf.height]


def leaves(e):
    """ezdxf's recursive explosion of an entity: the plain entities it shows."""
    t = e.dxftype()
    if t == "INSERT":
        copies = list(e.multi_insert()) if e.mcount > 1 else [e]
        for ins in copies:
            for v in ins.virtual_entities():
                yield from leaves(v)
        for a in e.attribs:
            yield a
    elif t in ("DIMENSION", "LEADER", "MULTILEADER"):
        for v in e.virtual_entities():
            yield from leaves(v)
    else:
        yield e


def tree_ref(e, only=None):
    paths, texts, types = [], [], []
    for leaf in leaves(e):
        t = leaf.dxftype()
        if only and t not in only:
            continue
        types.append(t)
        if t in ("TEXT", "ATTRIB", "MTEXT"):
            texts.append(text_of(leaf))
        else:
            paths += dense(leaf)
    return {"paths": paths, "texts": texts, "types": types}


def hatch_case(h):
    return {"paths": hatch_ref(h), "loops": len(list(path.from_hatch(h)))}


def matrix_tree(doc, ins, outer=None):
    """The leaves of an INSERT tree placed by composed matrices alone (exact
    for any nesting, sheared ones included): (paths, texts)."""
    m = ins.matrix44() if outer is None else ins.matrix44() * outer
    paths, texts = [], []
    for e in doc.blocks[ins.dxf.name]:
        t = e.dxftype()
        if t == "INSERT":
            p, x = matrix_tree(doc, e, m)
            paths += p
            texts += x
        elif t == "TEXT":
            ocs = OCS(e.dxf.get("extrusion", (0, 0, 1)))
            w = m.transform(ocs.to_wcs(e.dxf.insert))
            texts.append([w.x, w.y, None])
        elif t != "ATTDEF":
            for poly in dense(e):
                paths.append([[q.x, q.y] for q in (m.transform(Vec3(x, y, 0)) for x, y in poly)])
    return paths, texts


def build_blocks(doc):
    a = doc.blocks.new("A")
    a.add_line((-2, -2), (8, 3))
    a.add_circle((10, 0), 5)
    a.add_arc((0, 0), 3, 20, 200)
    a.add_ellipse((0, 10), major_axis=(4, 1), ratio=0.4, start_param=0.3, end_param=4.0)
    a.add_lwpolyline([(0, 0, 0.5), (5, 0, -0.3), (5, 5, 0)], format="xyb", close=True)
    a.add_open_spline([(0, 0), (3, 6), (8, -2), (12, 4)])
    a.add_text("A%%c10", dxfattribs={"height": 2.5, "rotation": 10, "insert": (1, 1)})
    b = doc.blocks.new("B")
    b.add_blockref("A", (20, 0), dxfattribs={"rotation": 30, "xscale": 1.5, "yscale": 1.5})
    b.add_blockref("A", (0, 20), dxfattribs={"rotation": 15, "xscale": 2, "yscale": 0.5})
    b.add_circle((0, 0), 2)
    c = doc.blocks.new("C", base_point=(1, 1))
    c.add_circle((1, 1), 4)
    c.add_attdef("NR", (0, -6), dxfattribs={"height": 1.5})
    # A block bomb would take hours: ten blocks each inserting the next ten times.


def build(out_dir):
    doc = ezdxf.new("R2018", setup=True)
    msp = doc.modelspace()
    build_blocks(doc)
    cases = []

    def case(name, kind, e, ref):
        cases.append({"name": name, "kind": kind, "handle": int(e.dxf.handle, 16), "ref": ref})

    # Curves under plain, mirrored and tilted systems.
    extrusions = {"z": (0, 0, 1), "mirror": (0, 0, -1), "tilted": (1, 2, 3), "near_z": (0.01, 0.005, 1),
                  "x": (-1, 0, 0)}
    for key, ex in extrusions.items():
        c = msp.add_circle((5, 3, 2), 12.5, dxfattribs={"extrusion": ex})
        case("circle_" + key, "curve", c, curve_ref(c))
        a = msp.add_arc((5, 3, 2), 20, 10, 80, dxfattribs={"extrusion": ex})
        case("arc_" + key, "curve", a, curve_ref(a))
        a2 = msp.add_arc((-4, 1, 0), 0.5, 300, 40, dxfattribs={"extrusion": ex})
        case("small_arc_" + key, "curve", a2, curve_ref(a2))
        n = Vec3(ex).normalize()
        major = (Vec3(1, 0, 0) if abs(n.x) < 0.9 else Vec3(0, 1, 0)).cross(n).normalize() * 30
        el = msp.add_ellipse((1, 2, 3), major_axis=major, ratio=0.3, start_param=0.5, end_param=5.0,
                             dxfattribs={"extrusion": ex})
        case("ellipse_" + key, "curve", el, curve_ref(el))
        full = msp.add_ellipse((0, 0, 0), major_axis=major, ratio=0.05, dxfattribs={"extrusion": ex})
        case("thin_ellipse_" + key, "curve", full, curve_ref(full))

    # Splines: open clamped, closed periodic, rational, quadratic, by fit points.
    s = msp.add_open_spline([(0, 0), (10, 10), (20, 0), (30, 10), (40, -5)])
    case("spline_open", "curve", s, curve_ref(s))
    cl = msp.add_spline()
    cl.apply_construction_tool(closed_uniform_bspline([(0, 0), (20, 0), (25, 15), (10, 25), (-5, 12)], order=4))
    cl.closed = True
    case("spline_closed", "curve", cl, curve_ref(cl))
    r = msp.add_rational_spline([(0, 0), (10, 10), (20, 0), (30, 5)], weights=[1, 3, 0.5, 1])
    case("spline_rational", "curve", r, curve_ref(r))
    q = msp.add_open_spline([(0, 0), (5, 20), (10, 0), (15, 20), (20, 0)], degree=2)
    case("spline_quadratic", "curve", q, curve_ref(q))
    f = msp.add_spline([(0, 0), (10, 5), (20, -3), (35, 8), (50, 0)])
    f.dxf.start_tangent = (1, 1, 0)
    f.dxf.end_tangent = (1, -1, 0)
    cases.append({"name": "spline_fit", "kind": "fit", "handle": int(f.dxf.handle, 16),
                  "fit": [[p[0], p[1]] for p in f.fit_points], "ref": curve_ref(f)})

    # Hatches: an edge path with every kind of edge, in a tilted system at an
    # elevation; a polyline path with bulges in a mirrored system.
    h = msp.add_hatch()
    ep = h.paths.add_edge_path()
    ep.add_line((0, 0), (10, 0))
    ep.add_arc((10, 5), 5, -90, 90)
    ep.add_ellipse((5, 10), major_axis=(5, 0), ratio=0.5, start_angle=0, end_angle=180)
    ep.add_spline(control_points=[(0, 10), (-2, 5), (0, 0)], knot_values=[0, 0, 0, 1, 1, 1], degree=2)
    ep2 = h.paths.add_edge_path()
    ep2.add_arc((5, 5), 2, 0, 360)
    h.dxf.extrusion = (0.2, 0.1, 1)
    h.dxf.elevation = (0, 0, 5)
    case("hatch_edges_tilted", "hatch", h, hatch_case(h))
    h2 = msp.add_hatch(dxfattribs={"extrusion": (0, 0, -1)})
    h2.paths.add_polyline_path([(0, 0, 0), (10, 0, 0.5), (10, 10, -0.25), (0, 10, 0)], is_closed=True)
    case("hatch_bulges_mirror", "hatch", h2, hatch_case(h2))
    h3 = msp.add_hatch()
    ep3 = h3.paths.add_edge_path()
    ep3.add_line((0, 0), (10, 0))
    # Clockwise edges: the arc runs from (10, 0) round the left to (10, 12),
    # the half ellipse from (10, 12) below its centre to (0, 12).
    ep3.add_arc((10, 6), 6, 90, 270, ccw=False)
    ep3.add_ellipse((5, 12), major_axis=(5, 0), ratio=0.5, start_angle=180, end_angle=360, ccw=False)
    ep3.add_line((0, 12), (0, 0))
    case("hatch_clockwise", "hatch", h3, hatch_case(h3))

    # Block references.
    inserts = {
        "insert_nested": ("B", (100, 50), {"rotation": 10}),
        "insert_mirrored": ("B", (-100, 50), {"xscale": -1}),
        "insert_mirror_ocs": ("A", (50, -50), {"extrusion": (0, 0, -1)}),
        "insert_nonuniform": ("A", (0, -80), {"xscale": 3, "yscale": 1, "rotation": 45}),
        "insert_sheared": ("B", (200, 0), {"xscale": 2, "yscale": 1, "rotation": 30}),
        "insert_tilted": ("A", (0, 0), {"extrusion": (0.3, -0.2, 1)}),
        "minsert": ("A", (-200, -100), {"column_count": 3, "row_count": 2, "column_spacing": 30,
                                        "row_spacing": 25, "rotation": 20}),
    }
    for name, (blk, at, attrs) in inserts.items():
        ins = msp.add_blockref(blk, at, dxfattribs=attrs)
        if name == "insert_sheared":
            # ezdxf places a nested reference that a sheared one cannot
            # describe only approximately: its matrices are the reference.
            paths, texts = matrix_tree(doc, ins)
            case(name, "tree", ins, {"paths": paths, "texts": texts, "types": []})
        else:
            case(name, "tree", ins, tree_ref(ins))
    ia = msp.add_blockref("C", (30, 30), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 90})
    ia.add_auto_attribs({"NR": "12"})
    case("insert_attribs", "tree", ia, tree_ref(ia))

    dim = msp.add_linear_dim(base=(0, 20), p1=(0, 0), p2=(100, 0))
    dim.render()
    case("dimension", "tree", dim.dimension, tree_ref(dim.dimension))
    doc.dimstyles.get("Standard").dxf.dimasz = 2.5
    ld = msp.add_leader([(0, 0), (10, 5), (20, 5)])
    case("leader", "tree", ld, tree_ref(ld, only={"LINE"}))
    ml = msp.add_multileader_mtext("Standard")
    ml.set_content("Odnośnik\\Pdrugi")
    ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(-10, 5), Vec2(-20, 15)])
    ml.build(insert=Vec2(5, 5))
    case("multileader", "tree", ml.multileader, tree_ref(ml.multileader))

    doc.saveas(os.path.join(out_dir, "geom.dxf"))
    with open(os.path.join(out_dir, "geom.json"), "w", encoding="utf-8") as fh:
        json.dump({"cases": cases}, fh)

    bomb = ezdxf.new("R2018")
    for i in range(10):
        blk = bomb.blocks.new("BOMB%d" % i)
        if i < 9:
            for k in range(10):
                blk.add_blockref("BOMB%d" % (i + 1), (k * 3, 0))
        else:
            blk.add_line((0, 0), (1, 1))
    bomb.modelspace().add_blockref("BOMB0", (0, 0))
    bomb.saveas(os.path.join(out_dir, "bomb.dxf"))


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    build(out_dir)
    with open(os.path.join(out_dir, "geom_fixtures.txt"), "w") as fh:
        fh.write("geom.dxf\nbomb.dxf\n")


if __name__ == "__main__":
    main()
