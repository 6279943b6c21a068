// Detail layout: layer names, detail copies, rows of details and the page list.
#include "engine/layout/layout.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <unordered_map>

#include "core/geom/num.h"

namespace vm::layout {

namespace {

std::string two_digits(int n) {
    std::string s = num::int_text(n);
    if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
    return s;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
    return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

Box unite(const std::optional<Box>& a, const Box& b) {
    if (!a) return b;
    return {std::min(a->xmin, b.xmin), std::min(a->ymin, b.ymin), std::max(a->xmax, b.xmax), std::max(a->ymax, b.ymax)};
}

bool on_layout_layer(const Entity& e) { return is_layout_layer(e.layer); }

}  // namespace

std::string layer_name(const analysis::PartGroup& g) {
    std::string name = replace_all(g.name, "×", "x");
    for (char& c : name)
        if (std::string_view("<>/\\\":;?*|=`").find(c) != std::string_view::npos) c = '-';
    return "D" + two_digits(g.number) + " " + name + " - " + num::int_text(g.qty()) + "szt";
}

std::optional<LayerInfo> parse_layer(const std::string& s) {
    if (s.size() < 4 || s[0] != 'D') return std::nullopt;
    std::size_t i = 1;
    while (i < s.size() && is_digit(s[i])) ++i;
    const std::size_t digits = i - 1;
    if (digits < 2 || digits > 4 || i >= s.size() || s[i] != ' ') return std::nullopt;
    const std::optional<long long> number = num::parse_int(s.substr(1, digits));
    if (!number) return std::nullopt;
    std::string rest = s.substr(i + 1);
    if (rest.empty()) return std::nullopt;
    int qty = 1;
    // The shortest name: a trailing " - <digits>szt" is the quantity when
    // something is left before it.
    if (rest.size() > 3 && rest.ends_with("szt")) {
        std::size_t j = rest.size() - 3;
        std::size_t k = j;
        while (k > 0 && is_digit(rest[k - 1])) --k;
        if (k < j && k >= 4 && rest.compare(k - 3, 3, " - ") == 0) {
            const std::optional<long long> q = num::parse_int(rest.substr(k, j - k));
            if (q && *q <= 1000000000LL) {
                qty = static_cast<int>(*q);
                rest = rest.substr(0, k - 3);
            }
        }
    }
    return LayerInfo{static_cast<int>(*number), rest, qty};
}

bool is_layout_layer(const std::string& name) { return name == LABEL_LAYER || parse_layer(name).has_value(); }

std::vector<DetailLayer> detail_layers(const Document& doc) {
    std::set<std::string> used;
    for (const auto& e : doc.entities) used.insert(e->layer);
    std::vector<DetailLayer> out;
    for (const Layer& l : doc.layers) {
        const auto info = parse_layer(l.name);
        if (info && used.count(l.name)) out.push_back({info->number, info->name, info->qty, l.name});
    }
    std::sort(out.begin(), out.end(), [](const DetailLayer& a, const DetailLayer& b) {
        return std::tie(a.number, a.name, a.qty, a.layer) < std::tie(b.number, b.name, b.qty, b.layer);
    });
    return out;
}

double part_scale(const Box& bounds) { return sheets::plan_sheet(bounds, sheets::SheetSettings{}).scale; }

std::string label_text(const analysis::PartGroup& g) {
    return "POZ. " + num::int_text(g.number) + "   " + g.name + "   —   " + num::int_text(g.qty()) + " szt.";
}

DetailCopy build_part_copy(const Document& doc, const analysis::Part& part, const std::string& layer,
                           const std::string& label) {
    DetailCopy out;
    std::unordered_map<int, EntityPtr> clones;
    std::optional<Box> g;
    for (int id : part.all_ids()) {
        const Entity* e = doc.entities.get(id);
        if (!e || clones.count(id)) continue;
        EntityPtr c = e->clone();
        c->layer = layer;
        c->invalidate();
        g = unite(g, c->bbox());
        clones[id] = c;
        out.geometry.push_back(c);
    }
    const Box G = g.value_or(Box{});
    double s = part_scale(G);
    Box F = G;
    const auto get = [&clones](int id) -> EntityPtr {
        auto it = clones.find(id);
        return it == clones.end() ? nullptr : it->second;
    };
    for (int pass = 0; pass < 3; ++pass) {
        out.k = 1.0 / s;
        out.dims = autodim::auto_dimension(get, part, out.k, {0.0, 0.0}, doc.dim_style);
        F = G;
        for (const autodim::DimPtr& d : out.dims) {
            d->layer = layer;
            d->color = DIM_COLOR;
            d->kfix = out.k;
            d->attach(doc.dim_style, out.k);
            F = unite(F, d->bbox());
        }
        const sheets::SheetPlan geo = sheets::plan_sheet(G, sheets::SheetSettings{});
        sheets::SheetSettings fixed;
        fixed.scale = s;
        const sheets::SheetPlan full = sheets::plan_sheet(F, fixed);
        if (sheets::paper_index(full.fmt) <= sheets::paper_index(geo.fmt) || s == sheets::ISO_SCALES.back()) break;
        std::optional<double> next;
        for (double v : sheets::ISO_SCALES)
            if (v < s - 1e-12 && (!next || v > *next)) next = v;
        if (!next) break;
        s = *next;
    }
    auto t = make<Text>();
    t->pos = {F.xmin, F.ymax + 4.0 * out.k};
    t->height = 5.0 * out.k;
    t->text = label;
    t->halign = HAlign::Left;
    t->valign = VAlign::Baseline;
    t->layer = LABEL_LAYER;
    t->color = 2;
    t->invalidate();
    out.label = t;
    return out;
}

Layout layout_groups(Document& doc, const analysis::PartGroups& groups, double global_k) {
    std::optional<Box> a;
    for (const auto& e : doc.entities)
        if (!on_layout_layer(*e) && doc.is_visible(*e)) a = unite(a, e->bbox());
    if (!a) return {};
    const double gap = GAP_MM * global_k;
    const double W = 1.6 * std::max(a->xmax - a->xmin, a->ymax - a->ymin);
    double x = a->xmax + 2.0 * gap;
    double row_top = a->ymax, row_bottom = row_top;
    const double row_start = x;
    std::vector<EntityPtr> geometry, labels;
    std::vector<autodim::DimPtr> dims;
    for (const analysis::PartGroupPtr& grp : groups) {
        if (!grp || grp->parts.empty()) continue;
        const analysis::PartPtr& part = grp->parts[0];
        const std::vector<int> ids = part->all_ids();
        if (std::none_of(ids.begin(), ids.end(), [&](int id) { return doc.entities.get(id) != nullptr; })) continue;
        const std::string layer = layer_name(*grp);
        if (!doc.layers.contains(layer)) doc.ensure_layer(layer, 7);
        DetailCopy c = build_part_copy(doc, *part, layer, label_text(*grp));
        std::optional<Box> b;
        for (const EntityPtr& e : c.geometry) b = unite(b, e->bbox());
        for (const autodim::DimPtr& d : c.dims) b = unite(b, d->bbox());
        b = unite(b, c.label->bbox());
        const double w = b->xmax - b->xmin, h = b->ymax - b->ymin;
        if (x > row_start && x + w - row_start > W) {
            x = row_start;
            row_top = row_bottom - gap;
        }
        const double dx = x - b->xmin, dy = row_top - b->ymax;
        for (const EntityPtr& e : c.geometry) e->translate(dx, dy);
        for (const autodim::DimPtr& d : c.dims) d->translate(dx, dy);
        c.label->translate(dx, dy);
        x += w + gap;
        row_bottom = std::min(row_bottom, row_top - h);
        geometry.insert(geometry.end(), c.geometry.begin(), c.geometry.end());
        labels.push_back(c.label);
        dims.insert(dims.end(), c.dims.begin(), c.dims.end());
    }
    if (!doc.layers.contains(LABEL_LAYER)) doc.ensure_layer(LABEL_LAYER, 2);
    Layout out;
    out.ents = geometry;
    out.ents.insert(out.ents.end(), labels.begin(), labels.end());
    out.ents.insert(out.ents.end(), dims.begin(), dims.end());
    out.dims = std::move(dims);
    return out;
}

std::vector<autodim::DimPtr> dimension_in_place(Document& doc, const analysis::Part& part, double k,
                                                const std::string& layer) {
    auto dims = autodim::auto_dimension([&doc](int id) { return doc.entities.get_ptr(id); }, part, k, {0.0, 0.0},
                                        doc.dim_style);
    for (const autodim::DimPtr& d : dims) {
        d->layer = layer;
        d->kfix.reset();
        d->color.reset();
        d->invalidate();
    }
    return dims;
}

std::vector<int> existing_layout_ids(const Document& doc) {
    std::vector<int> out;
    for (const auto& e : doc.entities)
        if (on_layout_layer(*e)) out.push_back(e->id);
    return out;
}

std::string display_name(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == 'x' && i > 0 && i + 1 < text.size() && is_digit(text[i - 1]) && is_digit(text[i + 1]))
            out += "×";
        else
            out += text[i];
    }
    return out;
}

std::vector<sheets::PdfPage> build_pages(const Document& doc, const analysis::PartGroups* groups,
                                         const std::map<std::string, std::string>& fields) {
    const std::vector<DetailLayer> details = detail_layers(doc);
    if (details.empty()) {
        sheets::PdfPage all;
        all.title = "Cały rysunek";
        all.key = "ALL";
        return {all};
    }
    std::set<std::int64_t> assembly;
    for (const auto& e : doc.entities)
        if (!on_layout_layer(*e)) assembly.insert(e->id);
    auto name_of = [&](const DetailLayer& d) {
        if (groups)
            for (const analysis::PartGroupPtr& g : *groups)
                if (g && g->number == d.number) return g->name;
        return display_name(d.name);
    };
    std::vector<sheets::PdfPage> pages;
    if (!assembly.empty()) {
        sheets::PdfPage asm_page;
        asm_page.ids = assembly;
        for (const DetailLayer& d : details) asm_page.bom.push_back({d.number, name_of(d), d.qty});
        std::set<int> numbers;
        for (const DetailLayer& d : details) numbers.insert(d.number);
        if (groups)
            for (const analysis::PartGroupPtr& g : *groups) {
                if (!g || !numbers.count(g->number)) continue;
                for (const analysis::PartPtr& p : g->parts) {
                    if (!p || !p->anchor) continue;
                    const std::vector<int> ids = p->all_ids();
                    if (std::any_of(ids.begin(), ids.end(), [&](int id) { return assembly.count(id) != 0; }))
                        asm_page.balloons.push_back({g->number, *p->anchor});
                }
            }
        asm_page.title = "Złożenie";
        asm_page.key = "ASM";
        pages.push_back(std::move(asm_page));
    }
    std::string base;
    if (auto it = fields.find("nr"); it != fields.end()) base = std::string(dimstyle::trim(it->second));
    for (const DetailLayer& d : details) {
        sheets::PdfPage pg;
        std::set<std::int64_t> ids;
        std::set<long long> scales;
        std::optional<double> one;
        for (const auto& e : doc.entities) {
            if (e->layer != d.layer) continue;
            ids.insert(e->id);
            if (e->kind() != Kind::Dimension) continue;
            const auto& dim = static_cast<const Dimension&>(*e);
            if (!dim.kfix || *dim.kfix == 0.0) continue;
            scales.insert(std::llround(*dim.kfix * 1e9));
            one = *dim.kfix;
        }
        pg.ids = std::move(ids);
        if (scales.size() == 1) pg.scale = 1.0 / *one;
        const std::string name = name_of(d);
        pg.title = "Poz. " + num::int_text(d.number) + "  " + name;
        pg.key = d.layer;
        pg.fields["nazwa"] = name;
        pg.fields["nr"] = base.empty() ? "POZ. " + num::int_text(d.number) : base + "-" + two_digits(d.number);
        pg.fields["ilosc"] = num::int_text(d.qty) + " szt.";
        pages.push_back(std::move(pg));
    }
    return pages;
}

}  // namespace vm::layout
