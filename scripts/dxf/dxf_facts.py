#!/usr/bin/env python3
r"""What python3-ezdxf reads from DXF files written by the program: a second,
independent reader for the tests of the drawing export.

Usage: dxf_facts.py FILE...
Prints one JSON line per file: {"file", "version", "errors", "fixes",
"messages", "entities" (model-space counts by type), "texts" (the text of
every TEXT and the plain text of every MTEXT with their "\U+XXXX" escapes
decoded, in file order), "dimensions"
(per DIMENSION: "type" (group 70, low four bits), "block", "block_entities"
(the entities of its geometry block by type), "override" (the style override
as a name -> value map)), "custom" (the header custom properties),
"layers" (name -> [color, true_color or null, linetype]), "styles" (text style
name -> [font, family or null]), "xdata" (per model-space entity carrying
OSTRANVELDE data: [type, values...])}; the exit code is 1 when a file cannot
be read at all.
"""
import json
import sys


def facts(path):
    import ezdxf
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    messages = [str(m.message) for m in auditor.errors] + ["fix: " + str(m.message) for m in auditor.fixes]
    counts = {}
    texts = []
    dims = []
    xdata = []
    for e in doc.modelspace():
        t = e.dxftype()
        counts[t] = counts.get(t, 0) + 1
        # "\U+XXXX" stands for a character the file's code page lacks.
        if t == "TEXT":
            texts.append(ezdxf.decode_dxf_unicode(e.dxf.text))
        elif t == "MTEXT":
            texts.append(ezdxf.decode_dxf_unicode(e.plain_text()))
        elif t == "DIMENSION":
            block = e.get_geometry_block()
            inside = {}
            if block is not None:
                for b in block:
                    inside[b.dxftype()] = inside.get(b.dxftype(), 0) + 1
            override = {}
            try:
                for k, v in e.override().dimstyle_attribs.items():
                    override[k] = v if isinstance(v, (int, float, str)) else str(v)
            except Exception as exc:  # reported, not raised
                override = {"exception": str(exc)}
            dims.append({
                "type": e.dxf.dimtype & 15,
                "flags": e.dxf.dimtype,
                "block": e.dxf.geometry,
                "block_entities": inside,
                "override": override,
            })
        if e.has_xdata("OSTRANVELDE"):
            xdata.append([t] + [v for _, v in e.get_xdata("OSTRANVELDE")])
    custom = {}
    try:
        for tag, value in doc.header.custom_vars:
            custom[tag] = value
    except Exception:
        pass
    layers = {}
    for layer in doc.layers:
        tc = layer.dxf.get("true_color")
        layers[layer.dxf.name] = [layer.dxf.color, tc, layer.dxf.linetype]
    styles = {}
    for st in doc.styles:
        family = None
        if st.has_extended_font_data:
            family = st.get_extended_font_data()[0]
        styles[st.dxf.name] = [st.dxf.font, family]
    return {
        "file": path,
        "version": doc.dxfversion,
        "errors": len(auditor.errors),
        "fixes": len(auditor.fixes),
        "messages": messages[:20],
        "entities": counts,
        "texts": texts,
        "dimensions": dims,
        "custom": custom,
        "layers": layers,
        "styles": styles,
        "xdata": xdata,
    }


def main():
    failed = False
    for path in sys.argv[1:]:
        try:
            out = facts(path)
        except Exception as exc:  # reported, not raised: the caller reads the JSON
            out = {"file": path, "exception": "%s: %s" % (type(exc).__name__, exc)}
            failed = True
        print(json.dumps(out, ensure_ascii=True))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
