#!/usr/bin/env python3
r"""Independent readers of the files the program writes, for the tests: each
prints one JSON line per file.

Usage:
  check_files.py dxf FILE...   python3-ezdxf: {"file", "acadver", "insunits"
                               (null without one), "entities" (type -> count),
                               "layers" (name -> colour number as written, so a
                               layer switched off is negative), "on_layers"
                               (entity layer -> count), "min" ([x, y] of the
                               lower-left corner of the entities' extents, null
                               for none), "max", "errors" (what ezdxf's audit
                               found)}
  check_files.py png FILE...   the PNG's own chunks: {"file", "width", "height",
                               "phys" ([x, y, unit] pixels per unit, null
                               without pHYs), "dpi" (x resolution in whole dpi
                               when the unit is the metre)}
  check_files.py svg FILE...   Python's XML parser: {"file", "width", "height"
                               (the root's attributes as written), "viewBox",
                               "elements" (tag without namespace -> count)}
"""
import json
import struct
import sys
import xml.etree.ElementTree as ET


def dxf(path):
    import ezdxf
    from ezdxf import bbox
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    counts = {}
    on_layers = {}
    for e in msp:
        counts[e.dxftype()] = counts.get(e.dxftype(), 0) + 1
        on_layers[e.dxf.layer] = on_layers.get(e.dxf.layer, 0) + 1
    box = bbox.extents(msp, fast=False)
    errors = len(doc.audit().errors)
    return {
        "file": path,
        "acadver": doc.header.get("$ACADVER", ""),
        "insunits": doc.header.get("$INSUNITS", None),
        "entities": counts,
        "layers": {layer.dxf.name: layer.dxf.color for layer in doc.layers},
        "on_layers": on_layers,
        "min": [box.extmin.x, box.extmin.y] if box.has_data else None,
        "max": [box.extmax.x, box.extmax.y] if box.has_data else None,
        "errors": errors,
    }


def png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG: " + path)
    at = 8
    out = {"file": path, "width": None, "height": None, "phys": None, "dpi": None}
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            out["width"], out["height"] = struct.unpack(">II", body[:8])
        elif kind == b"pHYs":
            x, y, unit = struct.unpack(">IIB", body[:9])
            out["phys"] = [x, y, unit]
            if unit == 1:
                out["dpi"] = round(x * 0.0254)
        elif kind == b"IEND":
            break
        at += 12 + length
    return out


def svg(path):
    root = ET.parse(path).getroot()
    counts = {}
    for el in root.iter():
        tag = el.tag.split("}")[-1]
        counts[tag] = counts.get(tag, 0) + 1
    return {"file": path, "width": root.get("width"), "height": root.get("height"),
            "viewBox": root.get("viewBox"), "elements": counts}


def main(argv):
    readers = {"dxf": dxf, "png": png, "svg": svg}
    if len(argv) < 3 or argv[1] not in readers:
        print(__doc__, file=sys.stderr)
        return 2
    for path in argv[2:]:
        print(json.dumps(readers[argv[1]](path), ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
