/*
 * Flattens a parsed document into one JSON tree and compares two such trees. view() walks the
 * header, the tables, the blocks, both spaces and the objects in document order. For a model space
 * entity it calls entity(), which writes the common fields and leaves the rest to typed() and
 * xdata(); raw tags pass through tag_value(). The key names and the order inside the arrays are
 * what the expected files are matched against, so a change here has to be made on their side too.
 * differences() then walks both trees in step and collects one line for each mismatch.
 */
#include "fileio/dxf/dxf_view.h"

#include <cmath>

#include "fileio/dxf/dimvars.h"

namespace vm::test::dxf {

using namespace vm::dxf;

namespace {

std::string s(std::string_view v) { return std::string(v); }

// Points become plain arrays, so they are compared by position: a wrong y of a line's start is
// reported under a path ending in /start/1.
Json p3(const Vec3& p) { return Json::array({p.x, p.y, p.z}); }
Json p2(const Vec2& p) { return Json::array({p.x, p.y}); }

// Shows one edge of a hatch boundary with the keys that its kind uses. The keys of the other kinds
// are left out, not written as zeros.
Json edge(const HatchEdge& g) {
    Json j;
    switch (g.kind) {
    case EdgeKind::Line:
        j["start"] = p2(g.start);
        j["end"] = p2(g.end);
        break;
    case EdgeKind::Arc:
    case EdgeKind::Ellipse:
        j["center"] = p2(g.center);
        if (g.kind == EdgeKind::Arc) j["radius"] = g.radius;
        else {
            // An ellipse shares the fields of the other kinds: its major axis is kept in `end` and
            // its axis ratio in `radius`. That is why the arc case has to be told apart before
            // either is written.
            j["major_axis"] = p2(g.end);
            j["ratio"] = g.radius;
        }
        j["start_angle"] = g.start_angle;
        j["end_angle"] = g.end_angle;
        j["ccw"] = g.ccw;
        break;
    case EdgeKind::Spline: {
        j["degree"] = g.degree;
        j["rational"] = g.rational;
        j["periodic"] = g.periodic;
        j["knots"] = std::vector<double>(g.knots.begin(), g.knots.end());
        // Started as arrays because a default Json is null: a spline without fit points must show
        // [] and not null, which differences() would report as a mismatch.
        Json cp = Json::array(), fp = Json::array();
        for (const auto& q : g.control_points) cp.push_back(p2(q));
        for (const auto& q : g.fit_points) fp.push_back(p2(q));
        j["control_points"] = cp;
        j["weights"] = std::vector<double>(g.weights.begin(), g.weights.end());
        j["fit_points"] = fp;
        break;
    }
    }
    return j;
}

// The tag's type selects which member holds its value. A Bool comes out as the number 0 or 1,
// which differences() accepts against a JSON true or false. Types not listed, handles among them,
// are given as their text.
Json tag_value(const Tag& t) {
    switch (t.type()) {
    case ValueType::Double: return t.num.f;
    case ValueType::Int16:
    case ValueType::Int32:
    case ValueType::Int64:
    case ValueType::Bool: return t.num.i;
    default: return s(t.str());
    }
}

// Groups the extended data by application. Code 1001 opens a list under the application's name and
// is itself the first item of it: 1001 "APP" followed by 1070 5 gives {"APP": [[1001, "APP"],
// [1070, 5]]}. If a name occurs twice, the later group replaces the earlier one.
Json xdata(const Record& r) {
    Json out = Json::object();
    // Points at the list being filled inside `out`. A key is added to `out` only where this
    // pointer is set anew, so it isn't used across an insertion.
    Json* cur = nullptr;
    for (const Tag& t : r.xdata()) {
        if (t.code == 1001) {
            cur = &out[s(t.str())];
            *cur = Json::array();
        }
        // Tags ahead of the first 1001 belong to no application and are dropped.
        if (cur) cur->push_back(Json::array({t.code, tag_value(t)}));
    }
    return out;
}

// Tries the payload types one after another and writes the keys of the one the entity holds. An
// entity with none of them gives an empty object, so a kind added to the reader shows no data here
// until it gets a branch.
Json typed(const Entity& e) {
    Json d = Json::object();
    if (auto* l = e.as<LineData>()) {
        d["start"] = p3(l->start);
        d["end"] = p3(l->end);
    } else if (auto* p = e.as<PointData>()) {
        d["location"] = p3(p->location);
    } else if (auto* c = e.as<CircleData>()) {
        d["center"] = p3(c->center);
        d["radius"] = c->radius;
        d["extrusion"] = p3(c->extrusion);
        // Circles and arcs share CircleData, so the entity's kind decides whether the angles mean
        // anything.
        if (e.kind == EntityType::Arc) {
            d["start_angle"] = c->start_angle;
            d["end_angle"] = c->end_angle;
        }
    } else if (auto* el = e.as<EllipseData>()) {
        d["center"] = p3(el->center);
        d["major_axis"] = p3(el->major_axis);
        d["ratio"] = el->ratio;
        d["start_param"] = el->start_param;
        d["end_param"] = el->end_param;
    } else if (auto* lw = e.as<LwPolylineData>()) {
        Json pts = Json::array();
        // The order within a vertex is fixed by position: x, y, start width, end width, bulge.
        for (const auto& v : lw->vertices) pts.push_back({v.x, v.y, v.start_width, v.end_width, v.bulge});
        d["points"] = pts;
        d["closed"] = lw->closed();
    } else if (auto* pl = e.as<PolylineData>()) {
        d["flags"] = pl->flags;
        Json vs = Json::array();
        for (const auto& v : pl->vertices) vs.push_back({v.location.x, v.location.y, v.location.z, v.bulge});
        d["vertices"] = vs;
    } else if (auto* sp = e.as<SplineData>()) {
        d["degree"] = sp->degree;
        d["knots"] = Json(std::vector<double>(sp->knots.begin(), sp->knots.end()));
        d["weights"] = Json(std::vector<double>(sp->weights.begin(), sp->weights.end()));
        // Empty point lists must come out as [] here too, for the same reason as in a hatch's
        // spline edge.
        Json cp = Json::array(), fp = Json::array();
        for (const auto& q : sp->control_points) cp.push_back(p3(q));
        for (const auto& q : sp->fit_points) fp.push_back(p3(q));
        d["control_points"] = cp;
        d["fit_points"] = fp;
    } else if (auto* h = e.as<HatchData>()) {
        d["pattern_name"] = s(h->pattern_name);
        d["solid"] = h->solid ? 1 : 0;
        Json paths = Json::array();
        for (const auto& path : h->paths) {
            Json jp;
            jp["flags"] = path.flags;
            // A boundary path is either one polyline, shown as "vertices", or a list of edges,
            // shown as "edges" and "edge_data". The key that is present tells which of the two was
            // read.
            if (path.is_polyline()) {
                Json vs = Json::array();
                for (const auto& v : path.vertices) vs.push_back({v.x, v.y, v.bulge});
                jp["vertices"] = vs;
            } else {
                // Parallel arrays: edges[i] is the kind and edge_data[i] the geometry of the same
                // edge, so both must be pushed in the same pass.
                Json es = Json::array(), data = Json::array();
                for (const auto& g : path.edges) {
                    // Writes the enumerator's number, so renumbering EdgeKind would change the
                    // view and break the match with the expected files.
                    es.push_back(static_cast<int>(g.kind));
                    data.push_back(edge(g));
                }
                jp["edges"] = es;
                jp["edge_data"] = data;
            }
            paths.push_back(jp);
        }
        d["paths"] = paths;
        d["pattern_lines"] = h->pattern.size();
        Json pattern = Json::array();
        for (const auto& l : h->pattern)
            pattern.push_back({l.angle, p2(l.base), p2(l.offset), std::vector<double>(l.dashes.begin(), l.dashes.end())});
        d["pattern"] = pattern;
        d["style"] = h->style;
        d["scale"] = h->pattern_scale;
        d["angle"] = h->pattern_angle;
        Json seeds = Json::array();
        for (const auto& q : h->seeds) seeds.push_back(p2(q));
        d["seeds"] = seeds;
        d["gradient"] = h->gradient;
    } else if (auto* so = e.as<SolidData>()) {
        Json cs = Json::array();
        for (const auto& q : so->corners) cs.push_back(p3(q));
        d["corners"] = cs;
    } else if (auto* t = e.as<TextData>()) {
        d["text"] = s(t->text);
        d["insert"] = p3(t->insert);
        d["height"] = t->height;
        d["rotation"] = t->rotation;
        d["halign"] = t->halign;
        d["valign"] = t->valign;
        d["style"] = s(t->style);
        d["width"] = t->width;
        d["oblique"] = t->oblique;
        d["generation"] = t->generation;
        // The second point is written only if the text has one. An expected file that holds
        // "align" then fails with a missing key and not with a comparison against an unset point.
        if (t->has_align) d["align"] = p3(t->align);
        // TextData also serves attributes and their definitions; the tag and its flags have no
        // meaning for a plain TEXT.
        if (e.kind != EntityType::Text) {
            d["tag"] = s(t->tag);
            d["flags"] = t->attr_flags;
        }
    } else if (auto* m = e.as<MTextData>()) {
        d["text"] = s(m->text);
        d["insert"] = p3(m->insert);
        d["height"] = m->height;
        d["attachment"] = m->attachment;
        d["rotation"] = m->rotation;
        d["width"] = m->width;
        d["line_spacing"] = m->line_spacing;
    } else if (auto* in = e.as<InsertData>()) {
        d["name"] = s(in->name);
        d["insert"] = p3(in->insert);
        d["scale"] = p3(in->scale);
        d["rotation"] = in->rotation;
        d["columns"] = in->columns;
        d["rows"] = in->rows;
        Json at = Json::array();
        // Attributes are reduced to pairs of tag and text. The cast relies on every entity listed
        // by attribs() carrying TextData.
        for (const Entity* a : e.attribs()) {
            const auto* ta = a->as<TextData>();
            at.push_back({s(ta->tag), s(ta->text)});
        }
        d["attribs"] = at;
    } else if (auto* dm = e.as<DimensionData>()) {
        d["flags"] = dm->flags;
        d["block"] = s(dm->block);
        d["style"] = s(dm->style);
        d["text"] = s(dm->text);
        d["defpoint"] = p3(dm->defpoint);
        // The further definition points depend on the dimension's type, so each is shown only when
        // the dimension has its group code.
        if (dm->has(13)) d["defpoint2"] = p3(dm->defpoint2);
        if (dm->has(14)) d["defpoint3"] = p3(dm->defpoint3);
        if (dm->has(15)) d["defpoint4"] = p3(dm->defpoint4);
        Json ov = Json::object();
        // JSON object keys are strings, so an override of code 41 is stored under "41".
        for (const auto& o : dim_overrides(e)) ov[std::to_string(o.code)] = tag_value(o.value);
        d["override"] = ov;
    } else if (auto* ld = e.as<LeaderData>()) {
        Json vs = Json::array();
        for (const auto& v : ld->vertices) vs.push_back(p3(v));
        d["vertices"] = vs;
        d["style"] = s(ld->style);
    } else if (auto* ml = e.as<MultiLeaderData>()) {
        d["text"] = s(ml->text);
        Json ls = Json::array();
        // Leaders are compared by shape, not by coordinates: one leader with a line of 3 vertices
        // and another with lines of 2 and 4 give [[3], [2, 4]].
        for (const auto& l : ml->leaders) {
            Json counts = Json::array();
            for (const auto& line : l.lines) counts.push_back(line.vertices.size());
            ls.push_back(counts);
        }
        d["leaders"] = ls;
    } else if (auto* tol = e.as<ToleranceData>()) {
        d["text"] = s(tol->text);
        // The kind is tested as well because ImageData can belong to an entity that is not an
        // IMAGE; such an entity falls through and keeps its data empty.
        d["insert"] = p3(tol->insert);
    } else if (auto* im = e.as<ImageData>(); im && e.kind == EntityType::Image) {
        d["insert"] = p3(im->insert);
        d["u"] = p3(im->u);
        d["v"] = p3(im->v);
        // The size has two components; the 0.0 fills the third place so that the array has the
        // length of the other vectors.
        d["size"] = {im->size.x, im->size.y, 0.0};
        d["image_def"] = im->image_def;
        d["flags"] = im->flags;
        d["fade"] = im->fade;
    }
    return d;
}

// The fields every entity has, with its extended data and typed() nested below. "owner" is written
// for modern versions alone, as decided in view().
Json entity(const Entity& e, bool modern) {
    Json j;
    j["handle"] = e.handle;
    j["type"] = s(e.type);
    j["layer"] = s(e.layer);
    j["color"] = e.color;
    // A negative number stands for "no true colour" and becomes null, so it can't be mistaken for
    // black, which is 0.
    j["true_color"] = e.true_color < 0 ? Json(nullptr) : Json(e.true_color);
    j["linetype"] = e.linetype.empty() ? Json(nullptr) : Json(s(e.linetype));
    j["invisible"] = e.invisible ? 1 : 0;
    j["xdata"] = xdata(e);
    j["data"] = typed(e);
    if (modern) j["owner"] = e.owner;
    return j;
}

// A variable of one tag is shown as a bare value, one of several as an array: $INSUNITS gives a
// number, $EXTMIN with codes 10, 20 and 30 gives [x, y, z].
Json header_value(const HeaderVar& v) {
    if (v.tags.size() == 1) return tag_value(v.tags.front());
    Json a = Json::array();
    for (const Tag& t : v.tags) a.push_back(tag_value(t));
    return a;
}

}  // namespace

Json view(const Document& doc) {
    // 1009 is the number of R12 (AC1009). Later versions count as modern and also show owners,
    // block records, classes and objects.
    const bool modern = doc.version_number() > 1009;
    Json v;
    v["version"] = s(doc.version);
    Json h = Json::object();
    // The custom property variables repeat their names, and an object keeps one value for a key.
    // They are therefore left out here and listed as pairs in "custom" below.
    for (const auto& var : doc.header.vars)
        if (var.name != "$CUSTOMPROPERTYTAG" && var.name != "$CUSTOMPROPERTY") h[s(var.name)] = header_value(var);
    v["header"] = h;
    Json custom = Json::array();
    for (const auto& c : doc.header.custom) custom.push_back({s(c.tag), s(c.value)});
    v["custom"] = custom;
    Json layers = Json::array();
    for (const auto& l : doc.layers) {
        layers.push_back({{"name", s(l.name)},
                          {"handle", l.handle},
                          {"color", l.color},
                          {"true_color", l.true_color < 0 ? Json(nullptr) : Json(l.true_color)},
                          {"linetype", s(l.linetype)},
                          {"flags", l.flags}});
    }
    v["layers"] = layers;
    Json lts = Json::array();
    for (const auto& l : doc.linetypes)
        lts.push_back({{"name", s(l.name)}, {"description", s(l.description)}, {"elements", l.elements.size()}});
    v["linetypes"] = lts;
    Json styles = Json::array();
    for (const auto& st : doc.styles) {
        styles.push_back({{"name", s(st.name)},
                          {"font", s(st.font)},
                          {"extended", st.has_font_data ? Json::array({s(st.family), st.italic, st.bold}) : Json(nullptr)}});
    }
    v["styles"] = styles;
    Json dims = Json::array();
    for (const auto& ds : doc.dimstyles) {
        Json vars = Json::object();
        // Walks the table of known dimension variables, not the style's own tags, so "vars" holds
        // the known ones that this style sets. A variable at its default is absent, not filled in.
        for (const auto& info : dim_variables())
            if (const Tag* t = ds.get(info.name)) vars[s(info.name)] = tag_value(*t);
        dims.push_back({{"name", s(ds.name)}, {"handle", ds.handle}, {"vars", vars}});
    }
    v["dimstyles"] = dims;
    Json apps = Json::array();
    for (const auto& a : doc.appids) apps.push_back(s(a.name));
    v["appids"] = apps;
    Json blocks = Json::array();
    for (const auto& b : doc.blocks) {
        // The other library shows the model space and the active paper space
        // as blocks holding the ENTITIES section's entities, named as from R13 on.
        Json es = Json::array();
        std::string name = s(b.name);
        if (b.is_model_space()) {
            name = "*Model_Space";
            for (const auto& e : doc.modelspace()) es.push_back({e.handle, s(e.type)});
        } else if (iequals(b.name, "*Paper_Space") || iequals(b.name, "$Paper_Space")) {
            // The whole name must match, whatever its case. A further layout such as *Paper_Space0
            // goes to the branch below and lists the entities stored in its own block.
            name = "*Paper_Space";
            for (const auto& e : doc.paperspace()) es.push_back({e.handle, s(e.type)});
        } else {
            for (const auto& e : b.entities) es.push_back({e.handle, s(e.type)});
        }
        blocks.push_back({{"name", name}, {"entities", es}, {"base", p3(b.base)}, {"flags", b.flags}, {"handle", b.handle}});
    }
    v["blocks"] = blocks;
    // The key is written for old versions too, with an empty array; leaving it out would be
    // reported as missing wherever the expected file has []. Classes and objects are handled the
    // same way.
    Json records = Json::array();
    if (modern)
        for (const auto& r : doc.block_records) records.push_back({s(r.name), r.handle});
    v["block_records"] = records;
    Json classes = Json::array();
    if (modern)
        for (const auto& c : doc.classes)
            classes.push_back({s(c.dxf_name), s(c.cpp_name), s(c.app_name), c.flags, c.instances});
    v["classes"] = classes;
    Json msp = Json::array();
    for (const auto& e : doc.modelspace()) msp.push_back(entity(e, modern));
    v["modelspace"] = msp;
    // Paper space is compared by handles alone; a wrong type there shows up through "blocks",
    // while wrong geometry doesn't show in the view.
    Json psp = Json::array();
    for (const auto& e : doc.paperspace()) psp.push_back(e.handle);
    v["paperspace"] = psp;
    Json objs = Json::array();
    if (modern)
        for (const auto& o : doc.objects) objs.push_back({o.handle, s(o.type)});
    v["objects"] = objs;
    return v;
}

// The comparison is one-sided: keys that only `actual` has are ignored, so the view may show more
// than the expected file knows. Swapping the arguments changes the result.
std::vector<std::string> differences(const Json& expected, const Json& actual, const std::string& path) {
    std::vector<std::string> out;
    auto diff = [&](const std::string& what) { out.push_back(path + ": " + what); };
    if (expected.is_number() && actual.is_number()) {
        const double a = expected.get<double>(), b = actual.get<double>();
        // The tolerance is relative but has a floor of 1e-9: 1000000 and 1000000.0005 are equal
        // (limit 0.001), and so are 0 and 5e-10.
        if (std::fabs(a - b) > 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)}))
            diff("expected " + expected.dump() + ", got " + actual.dump());
    } else if (expected.is_boolean() && actual.is_number()) {
        // One side may write a flag as true and the other as 1. Any number other than 0 counts as
        // true.
        if (expected.get<bool>() != (actual.get<double>() != 0)) diff("expected " + expected.dump() + ", got " + actual.dump());
    } else if (expected.is_number() && actual.is_boolean()) {
        if ((expected.get<double>() != 0) != actual.get<bool>()) diff("expected " + expected.dump() + ", got " + actual.dump());
    } else if (expected.is_object() && actual.is_object()) {
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            if (!actual.contains(it.key())) {
                diff("missing key " + it.key());
                // Must skip the recursion: `actual` is const, and operator[] on a const object
                // requires the key to exist.
                continue;
            }
            auto d = differences(it.value(), actual[it.key()], path + "/" + it.key());
            out.insert(out.end(), d.begin(), d.end());
        }
    } else if (expected.is_array() && actual.is_array()) {
        // A wrong length is noted and the common part is still compared. One item lost at the
        // front therefore yields more lines: [1, 2, 3] against [2, 3] gives the length, then /0
        // and /1.
        if (expected.size() != actual.size()) {
            diff("expected " + std::to_string(expected.size()) + " items, got " + std::to_string(actual.size()));
        }
        for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
            auto d = differences(expected[i], actual[i], path + "/" + std::to_string(i));
            out.insert(out.end(), d.begin(), d.end());
        }
    } else if (expected != actual) {
        diff("expected " + expected.dump() + ", got " + actual.dump());
    }
    return out;
}

}  // namespace vm::test::dxf
