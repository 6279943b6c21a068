#include "fileio/selection_export.h"

#include <algorithm>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/geom/utf8.h"
#include "core/model/dimension.h"
#include "core/model/dimstyle.h"
#include "core/model/document.h"
#include "core/services/errors.h"

namespace vm::selection_export {

namespace {

// One decimal, rounded half to even on the exact value, without trailing
// zeros, with a decimal comma.
std::string one_decimal(double v) {
    std::string s = num::fixed_trim(v, 1);
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

bool is_space(std::string_view ch) { return dimstyle::trim(ch).empty(); }

std::string cleaned(const std::string& base) {
    std::string s;
    for (std::size_t i = 0; i < base.size();) {
        const std::size_t from = i;
        const char32_t cp = utf8::decode(base, i);
        switch (cp) {
            case U'×': s += 'x'; break;
            case U'Ø': s += "fi"; break;
            case U'(':
            case U')': break;
            case U'<': case U'>': case U':': case U'"': case U'/': case U'\\': case U'|': case U'?': case U'*':
                s += '_';
                break;
            default: s.append(base, from, i - from);
        }
    }
    const std::string trimmed(dimstyle::trim(s));
    std::string out;
    bool in_space = false;
    for (std::size_t i = 0; i < trimmed.size();) {
        const std::size_t from = i;
        utf8::decode(trimmed, i);
        const std::string_view ch(trimmed.data() + from, i - from);
        if (is_space(ch)) {
            if (!in_space) out += '_';
            in_space = true;
        } else {
            out.append(ch);
            in_space = false;
        }
    }
    return out;
}

}  // namespace

std::vector<ConstEntityPtr> selection_entities(const Document& doc, const std::vector<int>& ids, bool clean) {
    std::vector<ConstEntityPtr> out;
    for (int id : ids) {
        ConstEntityPtr e = doc.entities.get_ptr(id);
        if (!e) continue;
        if (clean && !dxf_writer::is_cut_geometry(*e)) continue;
        out.push_back(std::move(e));
    }
    return out;
}

Exported export_selection(const Document& doc, const std::vector<int>& ids, const std::string& path, bool to_origin,
                          bool clean, bool single_layer, std::string_view version) {
    const std::vector<ConstEntityPtr> src = selection_entities(doc, ids, clean);
    if (src.empty()) throw UserError(std::string(NOTHING_TO_SAVE));

    Document out;
    out.dim_style = doc.dim_style;  // shared: the axis layer's colour follows it too
    out.dimscale = doc.dimscale;
    // Coordinates are copied as they are, so the file says the drawing's units.
    out.source_units = doc.source_units;

    // The part's own corner: axis lines that overshoot it do not count.
    std::optional<Box> box;
    for (const ConstEntityPtr& e : src)
        if (dxf_writer::is_cut_geometry(*e)) box = geom::bbox_union(box, e->bbox());
    if (!box)
        for (const ConstEntityPtr& e : src) box = geom::bbox_union(box, e->bbox());
    const double x0 = box ? box->xmin : 0.0, y0 = box ? box->ymin : 0.0;

    for (const ConstEntityPtr& e : src) {
        EntityPtr c = e->clone();
        if (c->kind() == Kind::Dimension) static_cast<Dimension&>(*c).assoc.clear();
        if (to_origin) c->translate(-x0, -y0);
        if (single_layer) {
            c->layer = "0";
            c->color.reset();
            c->linetype.reset();
            c->invalidate();
        } else if (!out.layers.contains(c->layer)) {
            const Layer* l = doc.layers.find(c->layer);
            out.layers.put(Layer{c->layer, l ? l->color : 7, true, l ? l->linetype : std::string("Continuous")});
        }
        out.add(c);
    }
    Exported r;
    r.warnings = dxf_writer::export_dxf(out, path, version, false);
    r.count = src.size();
    return r;
}

std::string suggest_name(const Document& doc, const std::vector<int>& ids, const std::optional<std::string>& part_name,
                         bool clean) {
    std::string base;
    if (part_name && !part_name->empty()) {
        base = *part_name;
    } else {
        std::vector<ConstEntityPtr> ents = selection_entities(doc, ids, clean);
        if (ents.empty()) ents = selection_entities(doc, ids, false);
        if (ents.empty()) return std::string(DEFAULT_NAME);
        std::optional<Box> box;
        for (const ConstEntityPtr& e : ents) box = geom::bbox_union(box, e->bbox());
        base = "Detal " + one_decimal(box->xmax - box->xmin) + "x" + one_decimal(box->ymax - box->ymin);
    }
    std::string name = cleaned(base);
    return name.empty() ? std::string(DEFAULT_NAME) : name;
}

}  // namespace vm::selection_export
