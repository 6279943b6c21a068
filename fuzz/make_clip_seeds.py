#!/usr/bin/env python3
"""Writes the seed corpus of the clipboard fuzz target (fuzz/corpus/clip/s_*.json).

Valid clips of every entity class in the compact form the program copies
(no white space, UTF-8 as itself, reals with a fraction), and malformed ones
that each break one rule of the format. Inputs found by fuzz sessions live
beside them as found_*.json and m_*.json and are left alone.

    fuzz/make_clip_seeds.py [OUT_DIR]       (default fuzz/corpus/clip)
"""
import json
import pathlib
import sys

OUT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent / "corpus" / "clip")


def t(x, y):
    return {"__t": [float(x), float(y)]}


def base(layer="0", color=None, linetype=None):
    return {"layer": layer, "color": color, "linetype": linetype}


def line(p1, p2, **kw):
    return {**base(**kw), "p1": t(*p1), "p2": t(*p2)}


def circle(c, r, **kw):
    return {**base(**kw), "center": t(*c), "radius": float(r)}


def arc(c, r, s, e, **kw):
    return {**circle(c, r, **kw), "start": float(s), "end": float(e)}


def ellipse(c, major, ratio, s, e, **kw):
    return {**base(**kw), "center": t(*c), "major": t(*major), "ratio": float(ratio), "start": float(s), "end": float(e)}


def polyline(vertices, closed, **kw):
    return {**base(**kw), "vertices": [[float(x), float(y), float(b)] for x, y, b in vertices], "closed": closed}


def text(pos, s, height=3.5, rotation=0.0, halign=0, valign=0, font="", bold=False, italic=False, **kw):
    return {**base(**kw), "pos": t(*pos), "height": float(height), "text": s, "rotation": float(rotation),
            "halign": halign, "valign": valign, "font": font, "bold": bold, "italic": italic}


def laser(pos, s, mode="stencil", bridge=0.0, bridges=2, bridge_dir="auto", spacing=0.0, bar=0.0, **kw):
    st = text(pos, s, height=kw.pop("height", 20.0), font=kw.pop("font", "Arial"), bold=kw.pop("bold", True), **kw)
    return {**st, "mode": mode, "bridge": float(bridge), "bridges": bridges, "bridge_dir": bridge_dir,
            "spacing": float(spacing), "bar": float(bar)}


def dim(kind, p1=(0, 0), p2=(0, 0), p3=(0, 0), loc=(0, 0), angle=0.0, radius=0.0, txt="<>", assoc=None, k=1.0,
        kfix=None, mark="arrow", tside=0, tol="", tol_up=0.0, tol_low=0.0, layer="WYMIARY"):
    return {**base(layer), "kind": kind, "p1": t(*p1), "p2": t(*p2), "p3": t(*p3), "loc": t(*loc),
            "angle": float(angle), "radius": float(radius), "text": txt, "assoc": assoc or {}, "k": float(k),
            "kfix": kfix, "mark": mark, "tside": tside, "tol": tol, "tol_up": float(tol_up), "tol_low": float(tol_low)}


def hatch(loops, pattern="ANSI31", scale=1.0, angle=0.0, own=None, **kw):
    return {**base(**kw), "loops": [[[float(x), float(y)] for x, y in loop] for loop in loops], "pattern": pattern,
            "scale": float(scale), "angle": float(angle), "base": own}


def row(cls, id_, st):
    return {"cls": cls, "id": id_, "st": st}


def clip(rows, at=(0, 0), layers=None, dim_layer="WYMIARY", dimscale=1.0, dimscale_auto=True):
    if layers is None:
        layers = {"0": {"color": 7, "linetype": "Continuous"}}
    return {"format": "Vellomar-clip", "version": 1, "base": [float(at[0]), float(at[1])], "layers": layers,
            "dim_layer": dim_layer, "dimscale": float(dimscale), "dimscale_auto": dimscale_auto, "ents": rows}


def dump(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


SQUARE = [(0, 0), (40, 0), (40, 30), (0, 30)]
HOLE = [(10, 10), (20, 10), (20, 20), (10, 20)]
OWN_PATTERN = [[45.0, t(0, 0), t(0, 3.175), [6.35, -3.175, 0.0, -3.175]], [135.0, t(1, 1), t(0, 5), []]]

VALID = {
    "line": clip([row("Line", 1, line((0, 0), (10, 0)))]),
    "point": clip([row("PointEnt", 4, {**base(), "pos": t(5, 5)})]),
    "circle": clip([row("Circle", 2, circle((50, 50), 12.5, color=1))], at=(37.5, 37.5)),
    "arc": clip([row("Arc", 3, arc((0, 0), 8, 350, 20, linetype="DASHED"))]),
    "ellipse": clip([row("Ellipse", 5, ellipse((10, 10), (20, 5), 0.3, 0.5, 4.0))]),
    "ellipse_full": clip([row("Ellipse", 5, ellipse((0, 0), (0, -7), 1.0, 0.0, 6.283185307179586))]),
    "polyline": clip([row("Polyline", 6, polyline([(0, 0, 0.5), (10, 0, 0), (10, 10, -0.25), (0, 10, 1)], True))]),
    "polyline_open": clip([row("Polyline", 6, polyline([(0, 0, 0), (5, 5, 0)], False))]),
    "text": clip([row("Text", 7, text((1, 2), "Blacha 2 mm\nØ10 ąęłóź", rotation=30, halign=1, valign=2,
                                        font="DejaVu Sans", italic=True))]),
    "lasertext_stencil": clip([row("LaserText", 8, laser((0, 0), "BOAR 8", bridge=0.8, layer="Grawer", color=3))],
                              layers={"Grawer": {"color": 3, "linetype": "Continuous"}}),
    "lasertext_outline": clip([row("LaserText", 9, laser((0, 0), "AB\nCD", mode="outline", bar=2.5, spacing=10,
                                                         bridge_dir="h", bridges=1))]),
    "dim_linear": clip([row("Line", 1, line((0, 0), (30, 0))),
                        row("Dimension", 2, dim("linear", (0, 0), (30, 0), loc=(15, -10),
                                                assoc={"p1": [1, "p1"], "p2": [1, "p2"]}))],
                       layers={"0": {"color": 7, "linetype": "Continuous"},
                               "WYMIARY": {"color": 4, "linetype": "Continuous"}}),
    "dim_aligned_tol": clip([row("Dimension", 3, dim("aligned", (0, 0), (20, 20), loc=(5, 15), tol="dev",
                                                     tol_up=0.1, tol_low=-0.05, txt="2× <> H7"))]),
    "dim_diameter": clip([row("Circle", 1, circle((0, 0), 5)),
                          row("Dimension", 2, dim("diameter", (0, 0), loc=(8, 6), radius=5,
                                                  assoc={"circle": [1, "circle"]}, tol="sym", tol_up=0.02))]),
    "dim_radius": clip([row("Arc", 1, arc((0, 0), 7, 0, 120)),
                        row("Dimension", 2, dim("radius", (0, 0), loc=(3, 9), radius=7, kfix=2.0,
                                                assoc={"circle": [1, "circle"]}))]),
    "dim_angular": clip([row("Dimension", 4, dim("angular", (10, 0), (0, 10), (0, 0), loc=(6, 6), tol="basic"))]),
    "dim_leader": clip([row("Dimension", 5, dim("leader", (0, 0), loc=(10, 8), txt="Gwint M6", mark="dot",
                                                tside=-1))]),
    "dim_linear_limits": clip([row("Dimension", 6, dim("linear", (0, 0), (0, 25), loc=(-8, 12), angle=90,
                                                       tol="limits", tol_up=0.1, tol_low=0.1, k=5.0))],
                              dimscale=5.0, dimscale_auto=False),
    "hatch": clip([row("Hatch", 1, hatch([SQUARE, HOLE], scale=2.0, angle=15.0))]),
    "hatch_solid": clip([row("Hatch", 1, hatch([SQUARE], pattern="SOLID", color=5))]),
    "hatch_own_pattern": clip([row("Hatch", 1, hatch([SQUARE], pattern="MOJ", own=OWN_PATTERN))]),
    "hatch_dots": clip([row("Hatch", 1, hatch([SQUARE, HOLE], pattern="DOTS", scale=0.5))]),
    "all_classes": clip([
        row("Line", 1, line((100, 50), (110, 50), layer="Kontur")),
        row("PointEnt", 2, {**base(), "pos": t(101, 51)}),
        row("Circle", 3, circle((105, 60), 3, layer="Otwory", color=1)),
        row("Arc", 4, arc((105, 60), 5, 0, 180)),
        row("Ellipse", 5, ellipse((120, 60), (4, 0), 0.5, 0, 6.283185307179586)),
        row("Polyline", 6, polyline([(100, 50, 0), (130, 50, 0), (130, 80, 0.4142), (100, 80, 0)], True)),
        row("Text", 7, text((102, 70), "Poz. 1")),
        row("LaserText", 8, laser((110, 70), "S235", height=5)),
        row("Dimension", 9, dim("linear", (100, 50), (110, 50), loc=(105, 45), assoc={"p1": [1, "s"], "p2": [1, "e"]})),
        row("Dimension", 10, dim("diameter", (105, 60), loc=(110, 65), radius=3, assoc={"circle": [3, "circle"]})),
        row("Hatch", 11, hatch([[(100, 50), (130, 50), (130, 80), (100, 80)]], pattern="ANSI37")),
    ], at=(100, 45), layers={"Kontur": {"color": 7, "linetype": "Continuous"}, "Otwory": {"color": 1, "linetype": "HIDDEN"},
                             "WYMIARY": {"color": 4, "linetype": "Continuous"}}, dimscale=10.0, dimscale_auto=False),
    # Details a reader must tolerate: no version, ids missing or written as
    # reals, unknown classes and keys beside known ones, layers of colour 0
    # and unknown linetypes, an empty base.
    "lenient": {"format": "Vellomar-clip", "base": [], "layers": {"A": {"color": 0, "linetype": "NIEZNANY"},
                                                                  "B": {"color": 300}, "C": 5},
                "ents": [{"cls": "Block", "id": 1}, {"cls": "Line", "st": {"p2": [3, 4], "extra": 1}},
                         {"cls": "Circle", "id": 7.0, "st": {"layer": "A", "radius": 2}},
                         {"cls": "Line", "id": None}, {"cls": "Text", "id": -5, "st": {"text": "x", "color": 999}}]},
}

LINE_ROW = row("Line", 1, line((0, 0), (10, 0)))
MALFORMED = {
    "not_json": "{\"format\":\"Vellomar-clip\",\"ents\":[",
    "not_object": dump([LINE_ROW]),
    "other_format": dump({**clip([LINE_ROW]), "format": "Inny-program"}),
    "newer_version": dump({**clip([LINE_ROW]), "version": 2}),
    "version_text": dump({**clip([LINE_ROW]), "version": "1"}),
    "version_fraction": dump({**clip([LINE_ROW]), "version": 0.5}),
    "ents_object": dump({**clip([]), "ents": {"0": LINE_ROW}}),
    "row_not_object": dump(clip([LINE_ROW, [1, 2]])),
    "only_unknown": dump(clip([{"cls": "Insert", "id": 1, "st": {}}, {"cls": 5}])),
    "no_ents": dump(clip([])),
    "st_not_object": dump(clip([{"cls": "Line", "id": 1, "st": [0, 0]}])),
    "st_wrong_point": dump(clip([row("Line", 1, {"p1": "0,0"})])),
    "st_point_three": dump(clip([row("Line", 1, {"p1": {"__t": [0.0, 0.0, 0.0]}})])),
    "st_point_extra_key": dump(clip([row("Circle", 1, {"center": {"__t": [0.0, 0.0], "z": 1}})])),
    "st_nonfinite": "{\"format\":\"Vellomar-clip\",\"ents\":[{\"cls\":\"Circle\",\"st\":{\"radius\":1e999}}]}",
    "st_int_overflow": dump(clip([row("Text", 1, {"halign": 4294967296})])),
    "st_bad_vertices": dump(clip([row("Polyline", 1, {"vertices": [[0.0, 0.0], [1.0]]})])),
    "st_bad_loops": dump(clip([row("Hatch", 1, {"loops": [[[0.0, 0.0], [1.0, "x"]]]})])),
    "st_bad_pattern": dump(clip([row("Hatch", 1, {"loops": [SQUARE], "base": [[45.0, t(0, 0), t(0, 1)]]})])),
    "st_bad_assoc": dump(clip([row("Dimension", 1, dim("linear", assoc={"p1": [1]}))])),
    "st_assoc_list": dump(clip([row("Dimension", 1, {"assoc": [[1, "p1"]]})])),
    "id_text": dump(clip([{"cls": "Line", "id": "1", "st": {}}])),
    "id_huge": dump(clip([{"cls": "Line", "id": 1e300, "st": {}}, {"cls": "Line", "id": 18446744073709551615}])),
    "base_three": dump({**clip([LINE_ROW]), "base": [1.0, 2.0, 3.0]}),
    "base_text": dump({**clip([LINE_ROW]), "base": ["1", 2.0]}),
    "base_object": dump({**clip([LINE_ROW]), "base": {"x": 1}}),
    "layers_list": dump({**clip([LINE_ROW]), "layers": ["0"]}),
    "dim_layer_number": dump({**clip([LINE_ROW]), "dim_layer": 4}),
    "dimscale_text": dump({**clip([LINE_ROW]), "dimscale": "10"}),
    "dimscale_auto_number": dump({**clip([LINE_ROW]), "dimscale_auto": 1}),
    # Moving the line so that the base lies at the origin leaves the doubles.
    "base_overflow": dump(clip([row("Line", 1, line((0, 0), (-1e308, 1)))], at=(1e308, 0))),
    "deep_nesting": "{\"format\":\"Vellomar-clip\",\"x\":" + "[" * 2000 + "]" * 2000 + ",\"ents\":[]}",
    "bad_utf8": b"{\"format\":\"Vellomar-clip\",\"ents\":[{\"cls\":\"Text\",\"st\":{\"text\":\"\xff\xfe\"}}]}",
}

# Valid JSON with values at the edges of what the entities draw.
EDGES = {
    "edge_huge_coords": clip([row("Line", 1, line((-1e308, 0), (1e308, 1e308))),
                              row("Circle", 2, circle((1e300, -1e300), 1e300))], at=(-1e300, 1e300)),
    "edge_tiny_and_zero": clip([row("Circle", 1, circle((0, 0), 0)), row("Arc", 2, arc((0, 0), -5, 10, 10)),
                                row("Ellipse", 3, ellipse((0, 0), (0, 0), 0, 0, 0)),
                                row("Polyline", 4, polyline([(0, 0, 1e300), (0, 0, -1e-300)], True))]),
    "edge_text": clip([row("Text", 1, text((0, 0), "\n\n" + "W" * 200, height=-3, halign=-7, valign=99)),
                       row("LaserText", 2, laser((0, 0), "\u00a0\u200b\u0301", mode="x", bridges=-3,
                                                 bridge=-1, bridge_dir="?", height=0))]),
    "edge_dims": clip([row("Dimension", 1, dim("diagonal", (0, 0), (0, 0), loc=(0, 0))),
                       row("Dimension", 2, dim("angular", (0, 0), (0, 0), (0, 0), loc=(0, 0), tol="limits",
                                               tol_up=1e300, tol_low=-1e300)),
                       row("Dimension", 3, dim("radius", radius=-2, k=0, kfix=0.0, txt="<><><>", mark="?",
                                               assoc={"circle": [1, "nowhere"], "p1": [99, "p1"]})),
                       row("Dimension", 4, dim("leader", (0, 0), loc=(0, 0), txt="", tside=2147483647, k=-1))]),
    "edge_hatch": clip([row("Hatch", 1, hatch([SQUARE], scale=1e-12)),
                        row("Hatch", 2, hatch([SQUARE, SQUARE], pattern="solid", angle=1e300)),
                        row("Hatch", 3, hatch([[(0, 0), (1, 1)], []], pattern="NIEMA")),
                        row("Hatch", 4, hatch([[(0, 0), (10, 10), (10, 0), (0, 10)]],
                                              own=[[0.0, t(0, 0), t(0, 0), [1.0]], [1e300, t(1e300, 0), t(1e-300, 1e-300), [0.0]]]))]),
}


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for old in OUT.glob("s_*.json"):
        old.unlink()
    n = 0
    for name, value in {**VALID, **EDGES}.items():
        (OUT / f"s_{name}.json").write_text(dump(value), encoding="utf-8")
        n += 1
    for name, value in MALFORMED.items():
        data = value if isinstance(value, bytes) else value.encode("utf-8")
        (OUT / f"s_bad_{name}.json").write_bytes(data)
        n += 1
    print(f"{n} seeds in {OUT}")


if __name__ == "__main__":
    main()
