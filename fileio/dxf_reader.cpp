// The frame of the DXF reader: reading the file, header and layers, the
// conversion loop with inheritance and block explosion, images, clean-up.
#include "fileio/dxf_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <numbers>
#include <system_error>
#include <exception>
#include <stdexcept>
#include <unordered_set>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "core/services/json_in.h"
#include "core/services/path_utf8.h"
#include "core/services/read_progress.h"
#include "fileio/dxf/flatten.h"
#include "fileio/dxf/reader.h"
#include "fileio/dxf/versions.h"
#include "fileio/dxf_reader_impl.h"

namespace vm::dxf_reader {

std::string unit_name(long long insunits) {
    switch (insunits) {
    case 0: return "bez jednostek";
    case 1: return "cale";
    case 2: return "stopy";
    case 4: return "mm";
    case 5: return "cm";
    case 6: return "m";
    default: return num::int_text(insunits);
    }
}

namespace detail {

std::string error_kind() {
    // Most specific first. The handler that asks has caught the error; it
    // is thrown again here only to be told apart.
    if (!std::current_exception()) return "nieznany błąd";
    try {
        throw;
    } catch (const NotFinite&) {
        return "liczba spoza zakresu";
    } catch (const OutOfRange&) {
        return "poza zakresem rysunku";
    } catch (const BadEntity&) {
        return "nieprawidłowy obiekt";
    } catch (const StateFormatError&) {
        return "nieprawidłowa wartość";
    } catch (const dxf::DxfError&) {
        return "uszkodzone dane";
    } catch (const UserError&) {
        return "nieprawidłowe dane";
    } catch (const geosx::GeosError&) {
        return "geometria nie do obliczenia";
    } catch (const std::logic_error&) {
        return "błąd logiki programu";
    } catch (...) {  // a barrier: any other type gets a name, nothing escapes
        return "nieznany błąd";
    }
}

namespace {

bool skip_layer(std::string_view layer) {
    for (std::string_view l : SKIP_LAYERS)
        if (dxf::iequals(layer, l)) return true;
    return false;
}

bool skip_type(const dxf::Entity& e) {
    using T = dxf::EntityType;
    switch (e.kind) {
    case T::Line:
    case T::Point:
    case T::Circle:
    case T::Arc:
    case T::LwPolyline:
    case T::Polyline:
    case T::Insert: return false;  // the bulk of a drawing, tested first
    default: break;
    }
    for (std::string_view t : SKIP_TYPES)
        if (e.type == t) return true;
    return false;
}

using geom::finite;

}  // namespace

NotFinite::NotFinite() : dxf::DxfError("Liczba spoza zakresu we współrzędnych obiektu.") {}
OutOfRange::OutOfRange() : dxf::DxfError("Obiekt poza zakresem rysunku (dalej niż 1000 km od początku układu).") {}

void check_numbers(const Entity& e) {
    // One walk for the entities that pass (within the range is finite too).
    if (within_drawing(e)) return;
    if (!finite_entity(e)) throw NotFinite();
    throw OutOfRange();
}

Reader::Reader(const dxf::Document& dxf_, Document& doc_, ImportReport& rep_, const ImportOptions& options_,
               std::string path_)
    : dxf(dxf_), doc(doc_), rep(rep_), options(options_), path(std::move(path_)) {}

void Reader::run() {
    if (dxf.audit.repairs > 0)
        rep.warnings.push_back("plik miał " + num::int_text(dxf.audit.repairs) + " błędów struktury (naprawione)");
    if (!path.empty()) doc.file_path = path;
    doc.dxf_version = std::string(dxf::release_name(dxf.version));
    read_layers();
    read_header();
    convert_modelspace();
    finish_ltext();
    finish_leaders();
    import_images();
    if (rep.imported.get(Dimension::TYPE) > 0 || rep.imported.get(Dimension::LEADER_TYPE) > 0)
        rep.associated = doc.reassociate(1e-4);
    drop_unused_layers();
}

void Reader::begin_streamed() {
    if (!path.empty()) doc.file_path = path;
    read_layers();
}

bool Reader::finish_streamed() {
    // The warnings in the order of a whole read: the file's, then those of
    // the entities already converted.
    std::vector<std::string> converted = std::move(rep.warnings);
    rep.warnings.clear();
    if (dxf.audit.repairs > 0)
        rep.warnings.push_back("plik miał " + num::int_text(dxf.audit.repairs) + " błędów struktury (naprawione)");
    doc.dxf_version = std::string(dxf::release_name(dxf.version));
    read_header();
    rep.warnings.insert(rep.warnings.end(), std::make_move_iterator(converted.begin()),
                        std::make_move_iterator(converted.end()));
    const std::size_t parks = ltext_parks_;
    play_back();
    if (parks_held_ > 0 && ltext_parks_ != parks) return false;
    finish_ltext();
    finish_leaders();
    import_images();
    if (rep.imported.get(Dimension::TYPE) > 0 || rep.imported.get(Dimension::LEADER_TYPE) > 0)
        rep.associated = doc.reassociate(1e-4);
    drop_unused_layers();
    return true;
}

void Reader::kept_here() {
    holding_ = true;
    marks_.push_back({held_.size(), Mark::What::Kept, {}, 0});
}

void Reader::skip(std::string_view reason, std::int64_t n) {
    if (holding_)
        marks_.push_back({held_.size(), Mark::What::Skip, std::string(reason), n});
    else
        rep.skipped.add(reason, n);
}

void Reader::warn(std::string text) {
    if (holding_)
        marks_.push_back({held_.size(), Mark::What::Warn, std::move(text), 0});
    else
        rep.warnings.push_back(std::move(text));
}

void Reader::play_back() {
    holding_ = false;
    doc.entities.reserve(doc.entities.size() + held_.size() + dxf.entities.size());
    const dxf::SpaceRange kept = dxf.modelspace();
    auto next = kept.begin();
    std::size_t m = 0;
    const auto marks_before = [&](std::size_t at) {
        for (; m < marks_.size() && marks_[m].at == at; ++m) {
            Mark& k = marks_[m];
            if (k.what == Mark::What::Skip) {
                rep.skipped.add(k.text, k.n);
            } else if (k.what == Mark::What::Warn) {
                rep.warnings.push_back(std::move(k.text));
            } else if (next != kept.end()) {
                convert_top(*next, false);
                ++next;
            }
        }
    };
    for (std::size_t i = 0; i < held_.size(); ++i) {
        marks_before(i);
        doc.add(held_[i]);
        rep.imported.add(held_[i]->type());
    }
    marks_before(held_.size());
    for (; next != kept.end(); ++next) convert_top(*next, false);
    held_ = {};
    marks_ = {};
}

// ---------------------------------------------------------------- layers

void Reader::read_layers() {
    doc.layers.clear();
    for (const dxf::Layer& l : dxf.layers) {
        if (skip_layer(l.name) || l.name.empty()) continue;
        // The same name twice in any case: the first spelling wins, and
        // entities on any spelling land on it.
        if (!layers_.emplace(std::string(l.name), std::string(l.name)).second) continue;
        Layer out{std::string(l.name)};
        if (l.true_color >= 0) {
            out.color = colors::from_int(l.true_color);
        } else {
            const int aci = std::abs(l.color);
            out.color = aci >= 1 && aci <= 255 ? aci : 7;
        }
        out.visible = l.color >= 0 && !l.frozen();
        out.linetype = l.linetype.empty() ? std::string("Continuous") : std::string(l.linetype);
        doc.layers.put(std::move(out));
    }
    doc.ensure_layer("0", 7);
}

const std::string& Reader::layer_name(std::string_view written) {
    if (written.empty()) written = "0";
    for (const LayerSeen& s : layers_seen_)
        if (s.name && s.written == written) return *s.name;
    auto it = layers_.find(written);
    if (it == layers_.end()) it = layers_.emplace(std::string(written), std::string(written)).first;
    LayerSeen& s = layers_seen_[layers_seen_next_++ % layers_seen_.size()];
    s.written.assign(written);
    s.name = &it->second;
    return it->second;
}

// ---------------------------------------------------------------- header

void Reader::read_header() {
    const dxf::Header& h = dxf.header;
    bool style_read = false;
    if (auto prop = h.custom_property(STYLE_TAG)) {
        // A style that cannot be read leaves the default style: the JSON is
        // parsed without exceptions and update takes any value it is given.
        const std::optional<Json> j = json_in::parse_lenient(*prop);
        if (j && j->is_object() && doc.dim_style->update(*j)) {
            doc.style_from_file = true;
            style_read = true;
        }
    }

    double ds = h.real("$DIMSCALE").value_or(1.0);
    if (ds == 0.0 || !std::isfinite(ds)) ds = 1.0;
    bool has_dims = false;
    for (const dxf::Entity& e : dxf.modelspace())
        if (e.kind == dxf::EntityType::Dimension) {
            has_dims = true;
            break;
        }
    doc.dims_in_file = has_dims;
    if (std::fabs(ds - 1.0) > 1e-9 && ds > 0.0 && has_dims) {
        doc.dimscale = ds;
        doc.dimscale_from_file = true;
    }
    if (has_dims) {
        if (const dxf::HeaderVar* v = h.find("$DIMDEC"); v && !v->tags.empty()) {
            const double d = v->real();
            if (d == std::floor(d)) {
                const int dec = d >= 0.0 && d <= 4.0 ? static_cast<int>(d) : 2;
                doc.dim_style->update(Json{{"decimals", dec}});
            }
        }
        if (!style_read)
            if (auto tf = h.real("$DIMTFAC")) doc.dim_style->update(Json{{"tol_h", *tf}});
    }

    const long long units = h.integer("$INSUNITS").value_or(0);
    doc.source_units = static_cast<int>(std::clamp<long long>(units, INT32_MIN, INT32_MAX));
    if (units != 0 && units != 4)
        rep.warnings.push_back("plik deklaruje jednostki: " + unit_name(units) + " — przyjęto mm bez przeliczania");
}

// ---------------------------------------------------------------- conversion

void Reader::convert_modelspace() {
    doc.entities.reserve(doc.entities.size() + dxf.entities.size());
    for (const dxf::Entity& e : dxf.modelspace()) convert_top(e, false);
}

void Reader::convert_top(const dxf::Entity& e, bool raw) {
    if (cut_) return;
    // One budget per top-level tree, within what the file has left.
    const std::size_t left = MAX_EXPLODED_ENTITIES - std::min(exploded_, MAX_EXPLODED_ENTITIES);
    dxf::ExplodeBudget budget(std::min(options.max_tree_entities, left));
    budget_ = &budget;
    tree_truncated_ = false;
    on_bad_content([&] { convert(e, nullptr, nullptr, 0, raw); },
                   [&] { skip(std::string(e.type) + " (błąd: " + error_kind() + ")"); });
    exploded_ += budget.used();
    budget_ = nullptr;
}

Attrs Reader::attrs(const dxf::Entity& e, const Attrs* ctx) {
    Attrs a;
    const std::string& layer = layer_name(e.layer);
    a.layer = layer == "0" && ctx ? ctx->layer : layer;

    const int aci = e.color;
    if (e.true_color >= 0 && aci != 0 && aci != 256) {
        a.color = colors::from_int(e.true_color);
    } else if (aci == 0) {
        a.color = ctx ? ctx->color : colors::Color{};
    } else if (aci != 256) {
        const int v = std::abs(aci);
        if (v >= 1 && v <= 255) a.color = v;
    }

    const std::string_view lt = e.linetype;
    if (lt.empty() || dxf::iequals(lt, "BYLAYER")) {
        // by layer
    } else if (dxf::iequals(lt, "BYBLOCK")) {
        if (ctx) a.linetype = ctx->linetype;
    } else {
        a.linetype = std::string(lt);
    }
    return a;
}

void Reader::convert(const dxf::Entity& e, const dxf::VirtualEntity* ve, const Attrs* ctx, int depth, bool raw) {
    // Every entity of the file and of its blocks' trees comes here: a read
    // asked to stop ends within a few thousand of them.
    if ((++converted_ & 4095) == 0) read_progress::check();
    if (before_convert) before_convert(e);
    if (e.invisible) {
        skip(reason::INVISIBLE);
        return;
    }
    if (skip_layer(e.layer)) {
        skip(std::string(reason::LAYER) + std::string(e.layer));
        return;
    }
    if (skip_type(e)) {
        skip(e.type);
        return;
    }
    const Attrs a = attrs(e, ctx);
    if (depth == 0 && !raw && leader_part(e, a)) return;
    map(e, ve, a, depth);
}

void Reader::add(const EntityPtr& e, const Attrs& a) {
    e->layer = a.layer;
    e->color = a.color;
    e->linetype = a.linetype;
    check_numbers(*e);
    if (holding_) {
        held_.push_back(e);
        return;
    }
    doc.add(e);
    rep.imported.add(e->type());
}

std::shared_ptr<Polyline> Reader::flatten_to_polyline(const dxf::Entity& e) {
    const std::vector<dxf::Vec3> pts = dxf::flatten(e, FLATTEN_SAGITTA);
    if (pts.size() < 2) return nullptr;
    auto pl = pool.make<Polyline>();
    const dxf::Vec3 &first = pts.front(), &last = pts.back();
    const bool closed = std::hypot(last.x - first.x, last.y - first.y) <= 1e-6 && pts.size() > 2;
    const std::size_t n = closed ? pts.size() - 1 : pts.size();
    pl->vertices.reserve(n);
    for (std::size_t i = 0; i < n; ++i) pl->vertices.push_back({pts[i].x, pts[i].y, 0.0});
    pl->closed = closed;
    return pl;
}

dxf::VirtualEntities Reader::explode(const dxf::Entity& e, const dxf::VirtualEntity* ve) {
    dxf::ExplodeBudget none(0);
    dxf::ExplodeBudget& budget = budget_ ? *budget_ : none;
    dxf::VirtualEntities v =
        ve ? dxf::virtual_entities(dxf, *ve, budget, FLATTEN_SAGITTA) : dxf::virtual_entities(dxf, e, budget, FLATTEN_SAGITTA);
    if (v.missing_block) skip(std::string(e.type) + std::string(reason::MISSING_BLOCK));
    if (v.dropped > 0) skip(reason::COLLAPSED, v.dropped);
    if (v.truncated && !tree_truncated_) {
        tree_truncated_ = true;
        skip(reason::TOO_MANY);
    }
    if (v.truncated && options.whole_or_nothing) {
        cut_ = true;
        return {};
    }
    return v;
}

void Reader::explode_insert(const dxf::Entity& e, const dxf::VirtualEntity* ve, const Attrs& a, int depth) {
    if (cut_) return;
    if (depth > MAX_DEPTH) {
        skip(reason::TOO_DEEP);
        cut_ = options.whole_or_nothing;
        return;
    }
    // Kept alive while its entities are converted (they point into it).
    const dxf::VirtualEntities parts = explode(e, ve);
    on_bad_content(
        [&] {
            for (const dxf::VirtualEntity& p : parts)
                if (!p.attrib) convert(p.entity, &p, &a, depth + 1);
        },
        [&] { skip(reason::INSERT_FAILED); });
    for (const dxf::VirtualEntity& p : parts)
        if (p.attrib) convert(p.entity, &p, &a, depth + 1);
}

void Reader::explode_parts(const dxf::Entity& e, const dxf::VirtualEntity* ve, const Attrs& a, int depth) {
    // A dimension's block may hold dimensions too, even its own: the same
    // depth limit as for block references.
    if (cut_) return;
    if (depth > MAX_DEPTH) {
        skip(reason::TOO_DEEP);
        cut_ = options.whole_or_nothing;
        return;
    }
    const dxf::VirtualEntities parts = explode(e, ve);
    on_bad_content([&] { for (const dxf::VirtualEntity& p : parts) convert(p.entity, &p, &a, depth + 1); },
                   [&] { skip(std::string(e.type) + " (błąd)"); });
}

// ---------------------------------------------------------------- images

namespace {

namespace fs = std::filesystem;

// A name that reaches another computer (\\server\share, //server/share):
// never looked at, so opening a drawing contacts no network host.
bool is_network(std::string_view name) {
    return name.size() >= 2 && (name[0] == '\\' || name[0] == '/') && (name[1] == '\\' || name[1] == '/');
}

// Whether p, taken lexically, lies in the folder (or below it).
bool inside(const fs::path& folder, const fs::path& p) {
    const fs::path f = folder.lexically_normal();
    const fs::path q = p.lexically_normal();
    auto fi = f.begin(), qi = q.begin();
    for (; fi != f.end(); ++fi, ++qi) {
        if (fi->empty()) continue;  // a trailing separator
        if (qi == q.end() || *fi != *qi) return false;
    }
    return true;
}

bool is_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

void Reader::import_images() {
    std::error_code ec;
    fs::path folder = path.empty() ? fs::path() : path_utf8::fs_path(path).parent_path();
    if (folder.empty()) folder = ".";
    fs::path abs_folder = fs::absolute(folder, ec);
    if (ec) abs_folder = folder;
    for (const dxf::Entity& e : dxf.modelspace()) {
        if (e.kind != dxf::EntityType::Image) continue;
        try {
            const auto* img = e.as<dxf::ImageData>();
            if (!img) continue;
            const dxf::Object* def = dxf.object(img->image_def);
            const auto* dd = def ? def->as<dxf::ImageDefData>() : nullptr;
            if (!dd || dimstyle::trim(dd->file_name).empty()) continue;
            const std::string_view name = dd->file_name;

            // The image where the drawing says, else next to the drawing
            // (also when only its last path component still matches).
            std::string found(name);
            std::string slashed(name);
            std::replace(slashed.begin(), slashed.end(), '\\', '/');
            const fs::path written = path_utf8::fs_path(name);
            const fs::path candidates[] = {written, folder / written, folder / path_utf8::fs_path(slashed).filename()};
            for (const fs::path& c : candidates) {
                if (c.empty() || is_network(path_utf8::utf8_path(c))) continue;
                if (options.background && !inside(abs_folder, fs::absolute(c, ec))) continue;
                if (is_file(c)) {
                    found = path_utf8::utf8_path(c);
                    break;
                }
            }

            const double pw = img->size.x, ph = img->size.y;
            const double ux = img->u.x, uy = img->u.y;
            Underlay u;
            u.path = found;
            u.width = std::hypot(ux, uy) * pw;
            u.rotation = std::atan2(uy, ux) * 180.0 / std::numbers::pi;
            u.x = img->insert.x;
            u.y = img->insert.y;
            const double rw = std::nearbyint(pw), rh = std::nearbyint(ph);
            if (!(rw >= 1.0 && rh >= 1.0 && rw <= 1e9 && rh <= 1e9)) continue;
            u.px_w = static_cast<int>(rw);
            u.px_h = static_cast<int>(rh);
            u.opacity = std::max(0.05, 1.0 - img->fade / 100.0);
            u.visible = (img->flags & 1) != 0;
            if (!(u.width > 0.0) || !std::isfinite(u.width) || !std::isfinite(u.rotation) || !std::isfinite(u.x) ||
                !std::isfinite(u.y))
                continue;
            doc.underlays.push_back(std::move(u));
            rep.imported.add("obraz podkładowy");
            rep.skipped.take("IMAGE");
        } catch (const std::system_error&) {
            // an image whose name the system cannot take as a path is left out
        }
    }
}

// ---------------------------------------------------------------- clean-up

void Reader::drop_unused_layers() {
    // The layers no entity was found on yet; the walk ends once there are
    // none (in most drawings after a few entities, not after all of them).
    std::unordered_set<std::string_view> unused;
    for (const Layer& l : doc.layers)
        if (l.name != "0") unused.insert(l.name);
    std::string_view last;
    for (const EntityPtr& e : doc.entities) {
        if (unused.empty()) break;
        if (e->layer == last) continue;
        last = e->layer;
        unused.erase(last);
    }
    if (unused.empty()) return;
    std::vector<Layer> keep;
    keep.reserve(doc.layers.size());
    for (const Layer& l : doc.layers)
        if (!unused.count(l.name)) keep.push_back(l);
    doc.layers.clear();
    for (Layer& l : keep) doc.layers.put(std::move(l));
}

}  // namespace detail

namespace detail {

void failed_import() {
    try {
        throw;
    } catch (const UserError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw dxf::DxfError(dxf::NO_MEMORY);
    } catch (const std::exception&) {
        // A fault of the program fails the whole file, never one entity.
        throw dxf::DxfError(std::string(PROGRAM_FAULT) + " (" + error_kind() + ").");
    }
}

}  // namespace detail

Imported import_document(const dxf::Document& dxf, const std::string& path, const ImportOptions& options) {
    Imported out;
    try {
        out.doc = std::make_unique<Document>();
        detail::Reader r(dxf, *out.doc, out.report, options, path);
        r.run();
    } catch (...) {
        detail::failed_import();
    }
    return out;
}

}  // namespace vm::dxf_reader
