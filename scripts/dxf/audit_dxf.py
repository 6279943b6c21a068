#!/usr/bin/env python3
r"""Independent check of DXF files written by the program: python3-ezdxf
reads each file and audits it.

Usage: audit_dxf.py [--facts] FILE...
Prints one JSON line per file: {"file", "version", "errors", "fixes",
"messages", "entities", "blocks", "layers", "appids", "codepage", "insunits"
(null when the header has none)}; the exit code is 1 when a file cannot be
read at all.

With --facts, what ezdxf reads of the content is added, so that tests of the
drawing export have a second reader: "texts" (the text of every TEXT and the
plain text of every MTEXT, their "\U+XXXX" escapes decoded, in file order),
"dimensions" (per DIMENSION: "type" (group 70, low four bits), "flags",
"block", "block_entities" (its geometry block's entities by type),
"override" (the style override, name -> value)), "custom" (the header's
custom properties), "layer_table" (name -> [color, true colour or null,
linetype]), "styles" (text style -> [font, family or null]) and "xdata" (per
model-space entity with OSTRANVELDE data: [type, values...]).
"""
import json
import sys


def check(path, with_facts=False):
    import ezdxf
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    counts = {}
    for e in doc.modelspace():
        counts[e.dxftype()] = counts.get(e.dxftype(), 0) + 1
    messages = [str(m.message) for m in auditor.errors] + ["fix: " + str(m.message) for m in auditor.fixes]
    out = {
        "file": path,
        "version": doc.dxfversion,
        "errors": len(auditor.errors),
        "fixes": len(auditor.fixes),
        "messages": messages[:20],
        "entities": counts,
        "blocks": sorted(b.name for b in doc.blocks),
        "layers": sorted(layer.dxf.name for layer in doc.layers),
        "appids": sorted(a.dxf.name for a in doc.appids),
        "codepage": doc.header.get("$DWGCODEPAGE", ""),
        "insunits": doc.header.get("$INSUNITS", None),
    }
    if with_facts:
        out.update(facts(doc))
    return out


def plain(value):
    return value if isinstance(value, (int, float, str)) else str(value)


def facts(doc):
    import ezdxf
    texts = []
    dims = []
    xdata = []
    for e in doc.modelspace():
        t = e.dxftype()
        # "\U+XXXX" stands for a character the file's code page lacks.
        if t == "TEXT":
            texts.append(ezdxf.decode_dxf_unicode(e.dxf.text))
        elif t == "MTEXT":
            texts.append(ezdxf.decode_dxf_unicode(e.plain_text()))
        elif t == "DIMENSION":
            block = e.get_geometry_block()
            inside = {}
            for b in block if block is not None else []:
                inside[b.dxftype()] = inside.get(b.dxftype(), 0) + 1
            try:
                override = {k: plain(v) for k, v in e.override().dimstyle_attribs.items()}
            except Exception as exc:  # reported, not raised
                override = {"exception": str(exc)}
            dims.append({"type": e.dxf.dimtype & 15, "flags": e.dxf.dimtype, "block": e.dxf.geometry,
                         "block_entities": inside, "override": override})
        if e.has_xdata("OSTRANVELDE"):
            xdata.append([t] + [v for _, v in e.get_xdata("OSTRANVELDE")])
    custom = {}
    try:
        for tag, value in doc.header.custom_vars:
            custom[tag] = value
    except Exception:
        pass
    layers = {layer.dxf.name: [layer.dxf.color, layer.dxf.get("true_color"), layer.dxf.linetype]
              for layer in doc.layers}
    styles = {}
    for st in doc.styles:
        family = st.get_extended_font_data()[0] if st.has_extended_font_data else None
        styles[st.dxf.name] = [st.dxf.font, family]
    return {"texts": texts, "dimensions": dims, "custom": custom, "layer_table": layers, "styles": styles,
            "xdata": xdata}


def main():
    args = sys.argv[1:]
    with_facts = "--facts" in args
    failed = False
    for path in (a for a in args if a != "--facts"):
        try:
            out = check(path, with_facts)
        except Exception as exc:  # reported, not raised: the caller reads the JSON
            out = {"file": path, "exception": "%s: %s" % (type(exc).__name__, exc)}
            failed = True
        print(json.dumps(out, ensure_ascii=True))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
