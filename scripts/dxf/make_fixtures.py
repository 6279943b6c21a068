#!/usr/bin/env python3
"""Test drawings for the DXF document layer, made with python3-ezdxf.

For every DXF version R12 to R2018 a drawing with the entity types the
program reads (or skips), tables, blocks, XDATA, custom properties and
Polish text, as text DXF and as binary DXF; the older versions once more in
code page 1250. Then damaged copies of some of them. Next to each file
NAME.dxf goes NAME.json: what python3-ezdxf reads from it (its recovering
reader for the damaged ones), the independent view the tests compare with.

Usage: make_fixtures.py OUTDIR
"""
import json
import logging
import math
import os
import re
import sys

import ezdxf
from ezdxf import recover
from ezdxf.math import Vec2, Vec3
from ezdxf.render import mleader

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dxfbin  # noqa: E402

VERSIONS = ["R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"]
POLISH = "Zażółć gęślą jaźń ŻÓŁW"
APP = "OSTRANVELDE"


# ---------------------------------------------------------------- drawings

def names_for(codec):
    """Table names the drawing's code page can hold (Polish letters where it can)."""
    def pl(name):
        try:
            name.encode(codec)
            return name
        except UnicodeEncodeError:
            return name.translate(str.maketrans("ĄĆĘŁŃÓŚŹŻąćęłńóśźż", "ACELNOSZZacelnoszz"))
    return pl


def build(version, encoding=None):
    doc = ezdxf.new(version, setup=True)
    pl = names_for("utf-8" if version >= "R2007" else (encoding or "cp1252"))
    if encoding:
        doc.encoding = encoding
    modern = version != "R12"
    msp = doc.modelspace()
    doc.appids.new(APP)
    doc.header["$INSUNITS"] = 4
    doc.header["$DIMSCALE"] = 2.5
    if version >= "R2004":
        doc.header.custom_vars.append("VELLOMAR_DIMSTYLE", '{"text_h": 3.5, "unit": "mm"}')
        doc.header.custom_vars.append("Autor", POLISH)

    doc.layers.add("KONTUR", color=1)
    doc.layers.add("OSIE", color=4, linetype="CENTER")
    doc.layers.add(pl("WYŁĄCZONA"), color=3).off()
    doc.layers.add(pl("ZAMROŻONA"), color=5).freeze()
    if version >= "R2004":
        doc.layers.add("PRAWDZIWY", true_color=ezdxf.rgb2int((10, 200, 30)))
    doc.linetypes.add("KRESKA2", pattern=[1.5, 1.0, -0.5], description="Kreska __ __")
    if modern:
        st = doc.styles.new("ARIAL B I", dxfattribs={"font": "arial.ttf"})
        st.set_extended_font_data("Arial", italic=True, bold=True)
    ds = doc.dimstyles.new("TOLER", dxfattribs={"dimtol": 1, "dimtp": 0.2, "dimtm": 0.1, "dimgap": 0.625,
                                                 "dimscale": 3.0, "dimdec": 3})

    # Blocks: a block with an attribute definition, one nested inside another.
    blk = doc.blocks.new(pl("ŚRUBA"))
    blk.add_circle((0, 0), 2.5, dxfattribs={"layer": "0", "color": 0})
    blk.add_line((-3, 0), (3, 0), dxfattribs={"linetype": "BYBLOCK"})
    blk.add_attdef("NR", (0, -4), dxfattribs={"height": 1.5, "prompt": "Numer"})
    outer = doc.blocks.new(pl("ZESPÓŁ"))
    outer.add_blockref(pl("ŚRUBA"), (10, 0))
    outer.add_lwpolyline([(0, 0), (20, 0), (20, 10)]) if modern else outer.add_polyline2d([(0, 0), (20, 0)])

    a = {"layer": "KONTUR"}
    line = msp.add_line((0, 0, 0), (100.125, 50.5, 0), dxfattribs={"layer": "KONTUR", "color": 3})
    line.set_xdata(APP, [(1000, "LTEXT"), (1000, "LT3"), (1040, 2.5), (1070, 7), (1071, 123456),
                         (1010, (1, 2, 3)), (1005, "1F"), (1000, POLISH)])
    msp.add_point((5, 6), dxfattribs={"layer": "DEFPOINTS"})
    msp.add_circle((50, 50), 12.5, dxfattribs=a)
    msp.add_arc((10, 20), 5, 10, 80, dxfattribs={"extrusion": (0, 0, -1)})
    msp.add_solid([(0, 0), (10, 0), (0, 10), (10, 10)])
    msp.add_trace([(0, 0), (1, 0), (0, 1), (1, 1)])
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 1)])
    msp.add_text(POLISH + " Ω", dxfattribs={"height": 3.5, "rotation": 30, "style": "Standard"}).set_placement(
        (5, 5), align=ezdxf.enums.TextEntityAlignment.MIDDLE_CENTER)
    msp.add_text("%%c10 %%d", dxfattribs={"height": 2.0}).set_placement((1, 1))
    ins = msp.add_blockref(pl("ŚRUBA"), (30, 40), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 15, "layer": "OSIE"})
    ins.add_auto_attribs({"NR": "M10"})
    msp.add_blockref(pl("ZESPÓŁ"), (0, 100))
    msp.add_polyline2d([(0, 0, 0, 0, 0.5), (10, 0, 0, 0, 0), (10, 10, 0, 0, 0)], format="xyseb", close=True)
    msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6)])
    pf = msp.add_polyface()
    pf.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0)])
    mesh = msp.add_polymesh((3, 3))
    for m in range(3):
        for n in range(3):
            mesh.set_mesh_vertex((m, n), (m, n, m * n))
    msp.add_line((0, 0), (1, 1), dxfattribs={"invisible": 1})
    msp.add_circle((0, 0), 1, dxfattribs={"paperspace": 0})
    doc.layouts.active_layout().add_line((0, 0), (297, 210))
    dim = msp.add_linear_dim(base=(0, 20), p1=(0, 0), p2=(100, 0), dimstyle="TOLER",
                             override={"dimtp": 0.3, "dimtm": 0.05, "dimscale": 2.0})
    dim.render()
    msp.add_radius_dim(center=(50, 50), radius=12.5, angle=45).render()

    if modern:
        lw = msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (10, 0, 1, 2, 0), (10, 10, 0, 0, -1)], format="xyseb",
                                dxfattribs={"closed": True, "layer": "KONTUR", "linetype": "KRESKA2"})
        if version >= "R2004":
            lw.dxf.true_color = ezdxf.rgb2int((255, 128, 0))
        msp.add_ellipse((0, 0), major_axis=(10, 5), ratio=0.5, start_param=0.25, end_param=math.pi)
        msp.add_spline([(0, 0), (10, 10), (20, 0), (30, 10)])
        msp.add_rational_spline([(0, 0), (10, 10), (20, 0), (30, 5)], weights=[1, 2, 0.5, 1])
        h = msp.add_hatch(color=2)
        h.paths.add_polyline_path([(0, 0, 0), (10, 0, 0.5), (10, 10, 0), (0, 10, 0)], is_closed=True)
        h.set_pattern_fill("ANSI31", scale=2.0, angle=30)
        h2 = msp.add_hatch()
        ep = h2.paths.add_edge_path()
        ep.add_line((0, 0), (10, 0))
        ep.add_arc((10, 5), 5, -90, 90)
        ep.add_ellipse((5, 10), major_axis=(5, 0), ratio=0.5, start_angle=0, end_angle=180)
        ep.add_spline(control_points=[(0, 10), (-2, 5), (0, 0)], knot_values=[0, 0, 0, 1, 1, 1], degree=2)
        h2.set_solid_fill(color=5)
        mt = msp.add_mtext(POLISH + "\\Pdruga linia " + "x" * 300, dxfattribs={"char_height": 2.5, "attachment_point": 5,
                                                                                 "insert": (20, 30), "width": 40})
        mt.dxf.rotation = 20
        ld = msp.add_leader([(0, 0), (5, 5), (10, 5)])
        ld.set_xdata(APP, [(1000, "LEADER"), (1000, "LD4"), (1000, '{"text": "A"}')])
        msp.add_aligned_dim(p1=(0, 0), p2=(30, 40), distance=5).render()
        msp.add_angular_dim_3p(base=(5, 5), center=(0, 0), p1=(10, 0), p2=(0, 10)).render()
        msp.add_diameter_dim(center=(0, 0), radius=5, angle=30).render()
        msp.add_ray((0, 0), (1, 1))
        msp.add_xline((0, 0), (1, 0))
        msp.new_entity("TOLERANCE", dxfattribs={"content": "{\\Fgdt;j}%%v0.1", "insert": (1, 2), "dimstyle": "Standard"})
        ms = doc.blocks.new("MINS")
        ms.add_circle((0, 0), 1)
        msp.add_blockref("MINS", (0, 0), dxfattribs={"column_count": 3, "row_count": 2, "column_spacing": 5,
                                                      "row_spacing": 4})
        img_def = doc.add_image_def("podkład.png", size_in_pixel=(640, 480))
        msp.add_image(img_def, insert=(0, 0), size_in_units=(64, 48), rotation=10)
        msp.add_mesh()
        msp.add_wipeout([(0, 0), (1, 0), (1, 1)])
    if version >= "R2004":
        h3 = msp.add_hatch()
        h3.paths.add_polyline_path([(0, 0), (1, 0), (1, 1)], is_closed=True)
        h3.set_gradient((255, 0, 0), (0, 0, 255))
        mp = msp.add_mpolygon()
        mp.paths.add_polyline_path([(0, 0), (10, 0), (10, 10)], is_closed=True)
        mp.set_solid_fill(color=3)
    if version >= "R2007":
        msp.add_arc_dim_3p(base=(0, 20), center=(0, 0), p1=(10, 0), p2=(0, 10)).render()
        ml = msp.add_multileader_mtext("Standard")
        ml.set_content("Odnośnik\\Pdrugi")
        ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(-10, 5), Vec2(-20, 15)])
        ml.build(insert=Vec2(5, 5))
    return doc


# ---------------------------------------------------------------- ezdxf's view

UNICODE_ESCAPE = re.compile(r"\\[Uu]\+([0-9A-Fa-f]{4})")


def decode(s):
    """Strings as the layer gives them: DXF \\U+XXXX escapes resolved."""
    if not isinstance(s, str):
        return s
    return UNICODE_ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), s)


def val(v):
    if isinstance(v, (Vec2, Vec3)) or (isinstance(v, tuple) and all(isinstance(x, (int, float)) for x in v)):
        return [float(x) for x in v]
    if isinstance(v, bytes):
        return v.hex().upper()
    if isinstance(v, str):
        return decode(v)
    return v


def handle(h):
    return int(h, 16) if h else 0


def xdata_of(e):
    out = {}
    if not e.xdata:
        return out
    for app, tags in e.xdata.data.items():
        flat = []
        for code, value in tags:
            if 1010 <= code <= 1013:
                v = list(value) + [0.0] * (3 - len(value))
                flat += [[code, float(v[0])], [code + 10, float(v[1])], [code + 20, float(v[2])]]
            else:
                flat.append([code, val(value)])
        out[app] = flat
    return out


def edge_view(edge):
    k = edge.type.value
    if k == 1:
        return {"start": val(edge.start), "end": val(edge.end)}
    if k == 2:
        return {"center": val(edge.center), "radius": edge.radius, "start_angle": edge.start_angle,
                "end_angle": edge.end_angle, "ccw": bool(edge.ccw)}
    if k == 3:
        return {"center": val(edge.center), "major_axis": val(edge.major_axis), "ratio": edge.ratio,
                "start_angle": edge.start_angle, "end_angle": edge.end_angle, "ccw": bool(edge.ccw)}
    return {"degree": edge.degree, "rational": bool(edge.rational), "periodic": bool(edge.periodic),
            "knots": list(edge.knot_values), "control_points": [val(p) for p in edge.control_points],
            "weights": list(edge.weights), "fit_points": [val(p) for p in edge.fit_points]}


def typed(e):
    t = e.dxftype()
    d = e.dxf
    g = d.get
    if t == "LINE":
        return {"start": val(d.start), "end": val(d.end)}
    if t == "POINT":
        return {"location": val(d.location)}
    if t in ("CIRCLE", "ARC"):
        r = {"center": val(d.center), "radius": d.radius, "extrusion": val(g("extrusion", (0, 0, 1)))}
        if t == "ARC":
            r.update(start_angle=d.start_angle, end_angle=d.end_angle)
        return r
    if t == "ELLIPSE":
        return {"center": val(d.center), "major_axis": val(d.major_axis), "ratio": d.ratio,
                "start_param": d.start_param, "end_param": d.end_param}
    if t == "LWPOLYLINE":
        return {"points": [list(p) for p in e.get_points("xyseb")], "closed": e.closed}
    if t == "POLYLINE":
        return {"flags": g("flags", 0), "vertices": [val(v.dxf.location)[:3] + [v.dxf.get("bulge", 0.0)]
                                                     for v in e.vertices]}
    if t == "SPLINE":
        return {"degree": d.degree, "knots": list(e.knots), "weights": list(e.weights),
                "control_points": [val(p) for p in e.control_points], "fit_points": [val(p) for p in e.fit_points]}
    if t in ("HATCH", "MPOLYGON"):
        paths = []
        for p in e.paths:
            if hasattr(p, "vertices"):
                paths.append({"flags": p.path_type_flags, "vertices": [list(v) for v in p.vertices]})
            else:
                paths.append({"flags": p.path_type_flags, "edges": [edge.type.value for edge in p.edges],
                              "edge_data": [edge_view(edge) for edge in p.edges]})
        return {"pattern_name": d.pattern_name, "solid": g("solid_fill", 0), "paths": paths,
                "pattern_lines": len(e.pattern.lines) if e.pattern else 0,
                "pattern": [[ln.angle, val(ln.base_point), val(ln.offset), list(ln.dash_length_items)]
                            for ln in e.pattern.lines] if e.pattern else [],
                "style": g("hatch_style", 0), "scale": g("pattern_scale", 1.0), "angle": g("pattern_angle", 0.0),
                "seeds": [val(p) for p in e.seeds] if hasattr(e, "seeds") else [],
                "gradient": bool(e.gradient and e.gradient.kind)}
    if t in ("SOLID", "TRACE", "3DFACE"):
        return {"corners": [val(g("vtx%d" % i, (0, 0, 0))) for i in range(4)]}
    if t in ("TEXT", "ATTRIB", "ATTDEF"):
        r = {"text": decode(d.text), "insert": val(d.insert), "height": g("height", 0.0),
             "rotation": g("rotation", 0.0), "halign": g("halign", 0), "valign": g("valign", 0),
             "style": decode(g("style", "Standard")), "width": g("width", 1.0), "oblique": g("oblique", 0.0),
             "generation": g("text_generation_flag", 0)}
        if g("align_point") is not None:
            r["align"] = val(d.align_point)
        if t != "TEXT":
            r["tag"] = decode(d.tag)
            r["flags"] = g("flags", 0)
        return r
    if t == "MTEXT":
        return {"text": decode(e.text), "insert": val(d.insert), "height": g("char_height", 0.0),
                "attachment": g("attachment_point", 1), "rotation": g("rotation", 0.0),
                "width": g("width", 0.0), "line_spacing": g("line_spacing_factor", 1.0)}
    if t == "INSERT":
        return {"name": decode(d.name), "insert": val(d.insert), "scale": [g("xscale", 1.0), g("yscale", 1.0),
                                                                       g("zscale", 1.0)],
                "rotation": g("rotation", 0.0), "columns": g("column_count", 1), "rows": g("row_count", 1),
                "attribs": [[decode(a.dxf.tag), decode(a.dxf.text)] for a in e.attribs]}
    if t in ("DIMENSION", "ARC_DIMENSION"):
        r = {"flags": g("dimtype", 0), "block": decode(g("geometry", "")), "style": decode(g("dimstyle", "Standard")),
             "text": decode(g("text", "")), "defpoint": val(g("defpoint", (0, 0, 0)))}
        for k, name in ((13, "defpoint2"), (14, "defpoint3"), (15, "defpoint4")):
            if g(name) is not None:
                r[name] = val(g(name))
        ov = {}
        xd = e.get_xdata("ACAD") if e.has_xdata("ACAD") else []
        it = iter(list(xd))
        for code, value in it:
            if code == 1070:
                _, v = next(it)
                ov[str(value)] = val(v)
        r["override"] = ov
        return r
    if t == "LEADER":
        return {"vertices": [val(v) for v in e.vertices], "style": decode(g("dimstyle", "Standard"))}
    if t == "MULTILEADER":
        ctx = e.context
        return {"text": decode(ctx.mtext.default_content) if ctx.mtext else "",
                "leaders": [[len(line.vertices) for line in ld.lines] for ld in ctx.leaders]}
    if t == "TOLERANCE":
        return {"text": decode(d.content), "insert": val(d.insert)}
    if t == "IMAGE":
        return {"insert": val(d.insert), "u": val(d.u_pixel), "v": val(d.v_pixel), "size": val(d.image_size),
                "image_def": handle(g("image_def_handle")), "flags": g("flags", 0), "fade": g("fade", 0)}
    return {}


def entity_view(e, modern):
    r = {"handle": handle(e.dxf.handle), "type": e.dxftype(), "layer": decode(e.dxf.get("layer", "0")),
         "color": e.dxf.get("color", 256), "true_color": e.dxf.get("true_color"),
         "linetype": decode(e.dxf.get("linetype")), "invisible": e.dxf.get("invisible", 0),
         "xdata": xdata_of(e), "data": typed(e)}
    if modern:
        r["owner"] = handle(e.dxf.owner)
    return r


def header_view(doc, raw):
    """Header variables the file holds (the library adds some to R12 drawings)."""
    out = {}
    for name in doc.header.varnames():
        if name.encode() + b"\n" in raw or name.encode() + b"\x00" in raw:
            out[name] = val(doc.header[name])
    return out


def view(doc, raw, auditor=None):
    modern = doc.dxfversion > "AC1009"
    v = {
        "version": doc.dxfversion,
        "header": header_view(doc, raw),
        "custom": [[decode(t), decode(x)] for t, x in doc.header.custom_vars],
        "layers": [{"name": decode(l.dxf.name), "handle": handle(l.dxf.handle), "color": l.dxf.get("color", 7),
                    "true_color": l.dxf.get("true_color"), "linetype": decode(l.dxf.get("linetype", "Continuous")),
                    "flags": l.dxf.get("flags", 0)} for l in doc.layers],
        "linetypes": [{"name": decode(l.dxf.name), "description": decode(l.dxf.get("description", "")),
                       "elements": len([x for x in l.pattern_tags.tags if x.code == 49])
                       if l.pattern_tags else 0} for l in doc.linetypes],
        "styles": [{"name": decode(s.dxf.name), "font": decode(s.dxf.get("font", "")),
                    "extended": list(s.get_extended_font_data()) if s.has_extended_font_data else None}
                   for s in doc.styles],
        "dimstyles": [{"name": decode(s.dxf.name), "handle": handle(s.dxf.handle),
                       "vars": {k: val(x) for k, x in s.dxfattribs().items()
                                if k.startswith("dim") and k != "dimtfillclr" and isinstance(x, (int, float))}}
                      for s in doc.dimstyles],
        "appids": [decode(a.dxf.name) for a in doc.appids],
        "blocks": [{"name": decode(b.name), "entities": [[handle(e.dxf.handle), e.dxftype()] for e in b],
                    "base": val(b.block.dxf.get("base_point", (0, 0, 0))), "flags": b.block.dxf.get("flags", 0),
                    "handle": handle(b.block.dxf.handle)} for b in doc.blocks],
        "block_records": [[decode(r.dxf.name), handle(r.dxf.handle)] for r in doc.block_records] if modern else [],
        "classes": [[c.dxf.name, c.dxf.cpp_class_name, c.dxf.app_name, c.dxf.flags, c.dxf.instance_count]
                    for c in doc.classes.classes.values()] if modern else [],
        "modelspace": [entity_view(e, modern) for e in doc.modelspace()],
        "paperspace": [handle(e.dxf.handle) for e in doc.layouts.active_layout()],
        "objects": [[handle(o.dxf.handle), o.dxftype()] for o in doc.objects] if modern else [],
    }
    if auditor is not None:
        v["recover_errors"] = len(auditor.fixes) + len(auditor.errors)
    return v


def save_view(path, v):
    with open(path[:-4] + ".json", "w", encoding="utf-8") as f:
        json.dump(v, f, ensure_ascii=False, indent=0)


# ---------------------------------------------------------------- damage

def damaged(src, out_dir, stem):
    """Damaged copies of a text DXF: (file name, bytes)."""
    data = open(src, "rb").read()
    lines = data.split(b"\n")
    out = []

    def put(name, blob):
        out.append((os.path.join(out_dir, "%s_%s.dxf" % (stem, name)), blob))

    put("no_eof", data[: data.rindex(b"  0\nEOF")])
    put("trailing_garbage", data + b"\x00\x01 garbage after the end \xff\n12\nxx\n")
    crlf = []
    for i, ln in enumerate(lines):
        if i % 2 == 0 and ln.strip().lstrip(b"-").isdigit():
            ln = b" " + ln.strip() + b"  "
        crlf.append(ln + (b"\r" if i % 3 == 0 else b""))
    put("crlf_blanks", b"\n".join(crlf))
    # The ENTITIES section loses its ENDSEC.
    ent = data.index(b"ENTITIES\n")
    end = data.index(b"  0\nENDSEC\n", ent)
    put("no_endsec", data[:end] + data[end + len(b"  0\nENDSEC\n"):])
    # An empty line and a garbage line where group codes belong.
    first_line = data.index(b"  0\nLINE\n", ent)
    put("bad_code_lines", data[:first_line] + b"\nnot a code\n" + data[first_line:])
    # A decimal comma in the LINE's first coordinate.
    at = data.index(b" 11\n", first_line) + 4
    nl = data.index(b"\n", at)
    put("decimal_comma", data[:at] + data[at:nl].replace(b".", b",") + data[nl:])
    # The first SEQEND is lost.
    if b"SEQEND" in data:
        s = data.index(b"  0\nSEQEND\n", ent)
        e2 = data.index(b"  0\n", s + 4)
        put("no_seqend", data[:s] + data[e2:])
    # A block without ENDBLK.
    b = data.index(b"ENDBLK\n", data.index(b"BLOCKS\n"))
    bs = data.rindex(b"  0\n", 0, b)
    be = data.index(b"  0\n", b)
    put("no_endblk", data[:bs] + data[be:])
    # Cut in the middle of the ENTITIES section.
    put("truncated", data[: ent + (end - ent) // 2])
    return out


# ---------------------------------------------------------------- main

def main():
    logging.getLogger("ezdxf").setLevel(logging.CRITICAL)
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    made = []
    for version in VERSIONS:
        encodings = [None] + (["cp1250"] if version < "R2007" else [])
        for enc in encodings:
            stem = "%s_%s" % (version.lower(), enc or ("utf8" if version >= "R2007" else "cp1252"))
            doc = build(version, enc)
            text = os.path.join(out_dir, stem + ".dxf")
            doc.saveas(text)
            binary = os.path.join(out_dir, stem + "_bin.dxf")
            doc.saveas(binary, fmt="bin")
            for path in (text, binary):
                save_view(path, view(ezdxf.readfile(path), open(path, "rb").read()))
                made.append(path)
            # The exact binary twin of the text file, tag for tag.
            twin = os.path.join(out_dir, stem + "_twin.dxf")
            dxfbin.text_to_binary(text, twin)
            made.append(twin)
            if version in ("R12", "R2000", "R2018"):
                for path, blob in damaged(text, out_dir, stem):
                    with open(path, "wb") as f:
                        f.write(blob)
                    try:
                        rdoc, auditor = recover.readfile(path)
                        v = view(rdoc, blob, auditor)
                    except Exception:  # noqa: BLE001 - its recovering reader fails on some escapes
                        v = view(ezdxf.readfile(text), open(text, "rb").read())
                        v["from_original"] = True
                    save_view(path, v)
                    made.append(path)
                # A damaged binary file: cut short.
                cut = os.path.join(out_dir, stem + "_bin_truncated.dxf")
                blob = open(binary, "rb").read()
                with open(cut, "wb") as f:
                    f.write(blob[: len(blob) * 2 // 3])
                made.append(cut)
    with open(os.path.join(out_dir, "fixtures.txt"), "w") as f:
        f.write("\n".join(os.path.basename(p) for p in made) + "\n")


if __name__ == "__main__":
    main()
