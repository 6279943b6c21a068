// The DXF reader's dimensions (native DIMENSIONs as editable dimensions
// with their tolerance, moved text and own scale) and the program's laser
// texts and leaders, rebuilt from the parameters their parts carry in XDATA.
#include <cmath>
#include <numbers>

#include "core/geom/utf8.h"
#include "core/model/dimension.h"
#include "core/model/dimstyle.h"
#include "core/model/lasertext.h"
#include "core/model/state_json.h"
#include "core/services/json_in.h"
#include "fileio/dxf/dimvars.h"
#include "fileio/dxf_reader_impl.h"

namespace vm::dxf_reader::detail {

namespace {

using dxf::EntityType;

// "(" + something with "<>" + ")", blanks around allowed: the inner part.
std::optional<std::string> reference_text(std::string_view text) {
    // Four characters is the shortest match, "(<>)". " (<> H7) " gives "<> H7", while "(25)" gives
    // nothing because a fixed number holds no "<>".
    const std::string_view t = dimstyle::trim(text);
    if (t.size() < 4 || t.front() != '(' || t.back() != ')') return std::nullopt;
    const std::string_view inner = t.substr(1, t.size() - 2);
    if (inner.find("<>") == std::string_view::npos) return std::nullopt;
    return std::string(inner);
}

// The layers of laid-out details: "D", two or three digits and a blank.
bool is_detail_layer(std::string_view name) {
    // Upper-case D only, and four characters at least: D, two digits and the blank. "D12 A" passes
    // with two digits; "D1 AB" has one digit too few, and in "D1234 A" the scan stops after three
    // digits on a "4" instead of a blank.
    if (name.size() < 4 || name[0] != 'D') return false;
    std::size_t i = 1;
    while (i < name.size() && i <= 3 && name[i] >= '0' && name[i] <= '9') ++i;
    const std::size_t digits = i - 1;
    return digits >= 2 && digits <= 3 && i < name.size() && name[i] == ' ';
}

// -1 when the text point lies before the end that comes first in reading
// direction, else 0.
int text_side(const Dimension& d, Pt text) {
    double dir = d.angle;
    // An aligned dimension has no angle of its own, so its direction is taken from its two
    // measured points.
    if (d.kind == DimKind::Aligned) dir = std::atan2(d.p2.y - d.p1.y, d.p2.x - d.p1.x) * 180.0 / std::numbers::pi;
    const double a = dimstyle::readable(dir).angle * std::numbers::pi / 180.0;
    const Pt t{std::cos(a), std::sin(a)};
    const double s1 = dimstyle::dot(d.p1, t), s2 = dimstyle::dot(d.p2, t), sm = dimstyle::dot(text, t);
    // Positions are projections on the reading direction. With the ends at 0 and 100, a text at
    // -15 gives -1, while 50 and 120 both give 0: only the side before the first end is marked.
    return sm < std::min(s1, s2) - 1e-9 ? -1 : 0;
}

// The XDATA values of the program's record on an entity, as strings in
// order; empty when it has none.
std::vector<std::string_view> record_values(const dxf::Entity& e) {
    // Only the strings (code 1000) are kept, so the positions the callers rely on count strings
    // alone: first the tag, then the group id, then the pieces of the JSON. The views own no text
    // and must not outlive the DXF document.
    std::vector<std::string_view> out;
    for (const dxf::Tag& t : e.xdata(APPID))
        if (t.code == 1000) out.push_back(t.str());
    return out;
}

// The parameter JSON of a record (values from the third on, joined): an
// object, or nothing when the JSON is missing, too long or not an object.
std::optional<Json> record_params(const std::vector<std::string_view>& values) {
    if (values.size() <= 2) return std::nullopt;
    // The length is summed before anything is joined, so an overlong record is turned down without
    // being copied. A total of exactly MAX_PARAM_JSON still passes.
    std::size_t n = 0;
    for (std::size_t i = 2; i < values.size(); ++i) n += values[i].size();
    if (n > MAX_PARAM_JSON) return std::nullopt;
    std::string joined;
    joined.reserve(n);
    for (std::size_t i = 2; i < values.size(); ++i) joined += values[i];
    std::optional<Json> j = json_in::parse_lenient(joined);
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

// A text parameter within the length the program takes from a file.
std::string param_text(const Json& v, const char* key) {
    // Measured in code points, not bytes, so Polish letters count once. The error thrown here ends
    // in a null laser text or leader, and the group then falls back to its drawn parts.
    std::string s = sj::to_string(v, key);
    if (utf8::length(s) > MAX_PARAM_TEXT) throw StateFormatError{key};
    return s;
}

// The first two numbers of a list.
Pt param_point(const Json& v, const char* key) {
    // Further elements are ignored: [10, 20, 0] is the point (10, 20).
    if (!v.is_array() || v.size() < 2) throw StateFormatError{key};
    return {sj::to_double(v[0], key), sj::to_double(v[1], key)};
}

// A kind's stored key; one its table does not hold is out of range.
template <class E>
E param_kind(const Json& v, const char* key) {
    const std::optional<E> e = sj::to_kind<E>(v, key);
    if (!e) throw StateFormatError{key};
    return *e;
}

// A laser text from its parameters, every value checked against what the
// model takes; null when any value is of a wrong type or out of range.
std::shared_ptr<LaserText> laser_text(const Json& p) {
    // Starts from the model's defaults: a key that is missing keeps its default and an unknown key
    // is passed over, so records with fewer or more keys can still be read.
    auto t = make<LaserText>();
    try {
        for (const auto& [key, v] : p.items()) {
            const char* k = key.c_str();
            if (key == "text") t->text = param_text(v, k);
            else if (key == "height") t->height = sj::to_double(v, k);
            else if (key == "rotation") t->rotation = sj::to_double(v, k);
            else if (key == "halign") t->halign = param_kind<HAlign>(v, k);
            else if (key == "valign") t->valign = param_kind<VAlign>(v, k);
            else if (key == "font") t->font = param_text(v, k);
            else if (key == "bold") t->bold = sj::to_bool(v, k);
            else if (key == "italic") t->italic = sj::to_bool(v, k);
            else if (key == "mode") t->mode = param_kind<LaserMode>(v, k);
            else if (key == "bridge") t->bridge = sj::to_double(v, k);
            else if (key == "bridges") t->bridges = sj::to_int(v, k);
            else if (key == "bridge_dir") t->bridge_dir = param_kind<BridgeDir>(v, k);
            else if (key == "spacing") t->spacing = sj::to_double(v, k);
            else if (key == "bar") t->bar = sj::to_double(v, k);
            else if (key == "pos") t->pos = param_point(v, k);
        }
    } catch (const StateFormatError&) {
        // One bad value gives up the whole text instead of mixing it with defaults, and
        // finish_ltext then adds the contours as they were drawn.
        return nullptr;
    }
    // Checked after the loop, so the result does not depend on the order of the keys. A bar of 0
    // is accepted; a height of 0 or a spacing of exactly -100 is not.
    const bool ok =
        t->height > 0.0 && t->bridges >= 1 && t->bridges <= 2 && t->bar >= 0.0 && t->spacing > -100.0;
    return ok ? t : nullptr;
}

// A leader from its parameters; null when p1 or loc is missing, a value is
// of a wrong type or out of range, or the text is blank.
std::shared_ptr<Dimension> leader(const Json& p) {
    auto d = make<Dimension>(DimKind::Leader);
    try {
        const auto p1 = p.find("p1"), loc = p.find("loc");
        if (p1 == p.end() || loc == p.end()) return nullptr;
        d->p1 = param_point(*p1, "p1");
        d->loc = param_point(*loc, "loc");
        // Cleared first, so that a record without "text" is refused by the blank check at the end,
        // whatever text a new dimension starts with.
        d->text = "";
        if (const auto it = p.find("text"); it != p.end()) d->text = param_text(*it, "text");
        if (const auto it = p.find("mark"); it != p.end()) d->mark = param_kind<LeaderMark>(*it, "mark");
        if (const auto it = p.find("kfix"); it != p.end() && !it->is_null()) {
            // A negative scale refuses the leader. Zero means the same as null or a missing key:
            // no scale of its own, so kfix stays unset.
            const double k = sj::to_double(*it, "kfix");
            if (k < 0.0) return nullptr;
            if (k != 0.0) d->kfix = k;
        }
    } catch (const StateFormatError&) {
        return nullptr;
    }
    if (dimstyle::trim(d->text).empty()) return nullptr;
    return d;
}

}  // namespace

// ---------------------------------------------------------------- dimensions

std::shared_ptr<Dimension> Reader::parse_dimension(const dxf::Entity& e, const Attrs& a) {
    // Null is no error here: it sends map() to explode the dimension into its drawn parts. That is
    // the way out for each form the editable dimension does not take on below.
    const auto* dd = e.as<dxf::DimensionData>();
    if (!dd || e.kind != EntityType::Dimension) return nullptr;
    // Only dimensions in the plain world plane are made editable; mirrored and tilted ones are
    // read as their drawn parts.
    if (dxf::ocs_kind(dd->extrusion) != OcsKind::Normal) return nullptr;
    const int type = dd->type();
    std::string text(dd->text);
    // "<>" stands for the measured value, so a dimension without a text of its own shows its
    // measurement.
    if (dimstyle::trim(text).empty()) text = "<>";

    std::shared_ptr<Dimension> d;
    switch (type) {
    case 0:
    case 1:
        d = pool.make<Dimension>(type == 0 ? DimKind::Linear : DimKind::Aligned);
        // defpoint2 and defpoint3 are the measured points, defpoint lies on the dimension line.
        // Only a linear dimension stores an angle that counts.
        d->p1 = to_pt(dd->defpoint2);
        d->p2 = to_pt(dd->defpoint3);
        d->loc = to_pt(dd->defpoint);
        d->angle = type == 0 ? dd->angle : 0.0;
        // Flag 128 marks a text moved by the user, and code 11 is its position. Without both, the
        // text side keeps its default.
        if ((dd->flags & 128) && dd->has(11)) d->tside = text_side(*d, to_pt(dd->text_mid));
        break;
    case 3: {
        d = pool.make<Dimension>(DimKind::Diameter);
        const Pt p = to_pt(dd->defpoint), q = to_pt(dd->defpoint4);
        // The two points are opposite ends of a diameter: (0, 0) and (10, 0) give the centre (5,
        // 0) and the radius 5.
        d->p1 = {(p.x + q.x) / 2.0, (p.y + q.y) / 2.0};
        d->radius = std::hypot(p.x - q.x, p.y - q.y) / 2.0;
        d->loc = dd->has(11) ? to_pt(dd->text_mid) : q;
        break;
    }
    case 4: {
        d = pool.make<Dimension>(DimKind::Radius);
        // Unlike the diameter, defpoint is the centre itself here and defpoint4 a point on the
        // circle.
        d->p1 = to_pt(dd->defpoint);
        const Pt q = to_pt(dd->defpoint4);
        d->radius = std::hypot(q.x - d->p1.x, q.y - d->p1.y);
        d->loc = dd->has(11) ? to_pt(dd->text_mid) : q;
        break;
    }
    case 5:
        d = pool.make<Dimension>(DimKind::Angular);
        // The three-point angle: one point on each leg, the vertex in defpoint4, and the place of
        // the arc in defpoint.
        d->p1 = to_pt(dd->defpoint2);
        d->p2 = to_pt(dd->defpoint3);
        d->p3 = to_pt(dd->defpoint4);
        d->loc = to_pt(dd->defpoint);
        break;
    // Angles between two lines (2) and ordinate dimensions (6) end here and are read as their
    // drawn parts.
    default: return nullptr;
    }
    // Text and layer must be set before the two calls below: read_tol may take the brackets off
    // the text, and own_scale looks at the layer's name.
    d->text = std::move(text);
    d->layer = a.layer;
    d->color = a.color;
    d->linetype = a.linetype;
    read_tol(e, *d);
    own_scale(e, *d);
    return drawable(*d) ? d : nullptr;
}

bool Reader::drawable(Dimension& d) const {
    // Stays false when attaching or building the primitives fails on bad content, so such a
    // dimension is refused just like one with infinite numbers or one outside the drawing.
    bool ok = false;
    on_bad_content(
        [&] {
            doc.attach_dimension(d);
            ok = d.primitives().all_finite() && within_drawing(d);
        },
        [] {});
    return ok;
}

void Reader::read_tol(const dxf::Entity& e, Dimension& d) {
    try {
        const std::vector<dxf::DimOverride> ov = dxf::dim_overrides(e);
        const auto* dd = e.as<dxf::DimensionData>();
        const dxf::DimStyle* named = dxf.dimstyle(dd && !dd->style.empty() ? dd->style : "Standard");
        // A variable is looked up in the entity's own overrides first, then in its named style,
        // and is 0 when neither has it.
        auto var = [&](std::string_view name) -> double {
            const int code = dxf::dimvar_code(name);
            for (const dxf::DimOverride& o : ov)
                if (o.code == code) return o.value.as_double();
            if (named)
                if (auto v = named->real(name)) return *v;
            return 0.0;
        };
        const double tp = var("dimtp"), tm = var("dimtm");
        // Thrown only to reach the handler below, which leaves the dimension without a tolerance.
        if (!std::isfinite(tp) || !std::isfinite(tm)) throw dxf::DxfError("");
        // The order decides: limits win over a tolerance, and the frame is looked at only when
        // both are off. DIMTM is stored as a positive amount downwards, hence the minus: tp 0.2
        // and tm 0.1 become +0.2 and -0.1, while 0.1 and 0.1 become the symmetric ±0.1.
        if (var("dimlim") != 0.0) {
            d.tol = TolKind::Limits;
            d.tol_up = tp;
            d.tol_low = -tm;
        } else if (var("dimtol") != 0.0) {
            if (std::fabs(tp - tm) < 1e-12) {
                d.tol = TolKind::Sym;
                d.tol_up = tp;
                d.tol_low = 0.0;
            } else {
                d.tol = TolKind::Dev;
                d.tol_up = tp;
                d.tol_low = -tm;
            }
        } else if (var("dimgap") < 0.0) {
            // A negative DIMGAP is how DXF asks for a frame round the text, the mark of a basic
            // dimension.
            d.tol = TolKind::Basic;
        }
    } catch (const dxf::DxfError&) {
        // Undoes whatever was set before the error, so no half-read tolerance remains.
        d.tol = TolKind::None;
        d.tol_up = d.tol_low = 0.0;
    }
    // Brackets mean a reference dimension only where no other tolerance was found; otherwise they
    // stay part of the text.
    if (d.tol == TolKind::None)
        if (auto inner = reference_text(d.text)) {
            d.tol = TolKind::Ref;
            d.text = std::move(*inner);
        }
    d.invalidate();
}

void Reader::own_scale(const dxf::Entity& e, Dimension& d) {
    const auto ks = dxf::dim_override(e, "dimscale");
    if (!ks) return;
    const double k = ks->as_double();
    // Written as a negation so that NaN is refused together with zero and negative scales.
    if (!(k > 0.0) || !std::isfinite(k)) return;
    // A scale equal to the document's is not pinned, so the dimension keeps following it. With a
    // document scale of 10, an override of 5 is pinned, and one of 10 only on a detail layer.
    if (std::fabs(k - doc.dimscale) > 1e-9 || is_detail_layer(d.layer)) d.kfix = k;
}

// ---------------------------------------------------------------- laser texts

bool Reader::ltext_part(const dxf::Entity& e, const std::shared_ptr<Polyline>& pl) {
    // No XDATA at all: the quick way out for ordinary polylines.
    if (e.xdata_at >= e.tags.size()) return false;
    const std::vector<std::string_view> values = record_values(e);
    if (values.size() < 2 || values[0] != LTEXT_TAG) return false;
    const std::string id(values[1]);
    // The index maps an id to its place in ltext_, so contours of one text gather in one group
    // even when other entities lie between them, and groups keep the order in which they first
    // appeared.
    auto [it, fresh] = ltext_index_.emplace(id, ltext_.size());
    if (fresh) ltext_.push_back(LtextGroup{id, std::nullopt, {}});
    LtextGroup& g = ltext_[it->second];
    g.polylines.push_back(pl);
    ++ltext_parks_;
    if (holding_) ++parks_held_;
    // A part without readable parameters leaves those already found in place; of several that have
    // them, the last wins.
    if (auto p = record_params(values)) g.params = std::move(p);
    return true;
}

void Reader::finish_ltext() {
    // Without the laser text fonts no text can be rebuilt, so each group goes back to its
    // contours.
    const bool fonts = !ltext_.empty() && lasertext::available();
    for (LtextGroup& g : ltext_) {
        std::shared_ptr<LaserText> t;
        if (fonts && g.params && !g.params->empty() && !g.polylines.empty()) {
            t = laser_text(*g.params);
            if (t && !within_drawing(*t)) t = nullptr;
            if (t) {
                // The parameters carry no layer, colour or linetype, so the first contour lends
                // its own.
                const Polyline& first = *g.polylines.front();
                t->layer = first.layer;
                t->color = first.color;
                t->linetype = first.linetype;
                // A text that yields no contours would vanish from the drawing; the parked
                // polylines are used instead.
                if (t->contours().empty()) t = nullptr;
            }
        }
        if (t) {
            add(t, Attrs{t->layer, t->color, t->linetype});
            continue;
        }
        // Checked when parked: adding cannot fail.
        for (const auto& pl : g.polylines) add(pl, Attrs{pl->layer, pl->color, pl->linetype});
    }
    // Both go together, since the index holds positions in the vector.
    ltext_.clear();
    ltext_index_.clear();
}

// ---------------------------------------------------------------- leaders

bool Reader::leader_part(const dxf::Entity& e, const Attrs& a) {
    if (e.xdata_at >= e.tags.size()) return false;
    const std::vector<std::string_view> values = record_values(e);
    if (values.size() < 2 || values[0] != LEADER_TAG) return false;
    const std::string id(values[1]);
    auto [it, fresh] = leader_index_.emplace(id, leaders_.size());
    // The first part's attributes serve only until a part with parameters arrives and replaces
    // them.
    if (fresh) leaders_.push_back(LeaderGroup{id, std::nullopt, {}, a});
    LeaderGroup& g = leaders_[it->second];
    // Only the address is kept, so the DXF entities must stay in place until finish_leaders has
    // run.
    g.parts.push_back(&e);
    if (auto p = record_params(values)) {
        g.params = std::move(p);
        g.attrs = a;
    }
    return true;
}

void Reader::finish_leaders() {
    for (LeaderGroup& g : leaders_) {
        // Either one editable leader or all its parts reach the drawing, never both. Missing or
        // refused parameters and a leader that cannot be drawn all lead to the parts.
        std::shared_ptr<Dimension> d = g.params ? leader(*g.params) : nullptr;
        if (d && !drawable(*d)) d = nullptr;
        if (d) {
            add(d, g.attrs);
            continue;
        }
        for (const dxf::Entity* part : g.parts) convert_top(*part, true);
    }
    leaders_.clear();
    leader_index_.clear();
}

}  // namespace vm::dxf_reader::detail
