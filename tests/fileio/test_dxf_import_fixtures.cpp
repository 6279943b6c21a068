// Drawings written by python3-ezdxf in every version, as text and as binary
// DXF (scripts/dxf/make_import_fixtures.py), opened as drawings and compared
// with ezdxf's own view of each case: the model entities on the case's layer,
// their curves in world coordinates (every point of ours within 0.011 mm of
// ezdxf's dense curve and the other way round), texts, dimensions, the
// hatch, the underlay and the skipped counts.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/geom/geom.h"
#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "core/model/hatch.h"
#include "fileio/dxf/reader.h"
#include "fileio/dxf_reader.h"
#include "support/paths.h"

namespace {

using namespace vm;
using Json = nlohmann::json;
// The reader flattens to 0.01 mm; the extra 0.001 leaves room for our own sampling and for ezdxf's
// chords.
constexpr double TOL = 0.011;

std::string dir() { return test::binary_dir() + "/dxf_import_fixtures"; }

// Distance from p to the segment a-b, by projecting p on the line and clamping to the ends. With a
// = (0, 0), b = (10, 0) and p = (12, 5), t is 1.2, clamped to 1, so the result is the distance to
// b, about 5.39. A zero-length segment would divide by zero, so t stays 0 and the distance is to
// a.
double seg_dist(Pt p, Pt a, Pt b) {
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    const double t = l2 > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Measures to the chords and not just to the sample points, so how densely a path is sampled
// hardly matters. With no paths the result stays 1e18, which fails the tolerance.
double dist_to(const Paths& paths, Pt p) {
    double best = 1e18;
    for (const Path& path : paths) {
        // A single point has no segment for the loop below, so it is measured by itself.
        if (path.size() == 1) best = std::min(best, geom::dist(path[0], p));
        for (std::size_t i = 0; i + 1 < path.size(); ++i) best = std::min(best, seg_dist(p, path[i], path[i + 1]));
    }
    return best;
}

Paths ref_paths(const Json& j) {
    Paths out;
    for (const Json& path : j) {
        Path p;
        for (const Json& q : path) p.push_back({q[0].get<double>(), q[1].get<double>()});
        out.push_back(std::move(p));
    }
    return out;
}

// Our entity's curve sampled finely from its exact geometry (the model's own
// paths are a drawing resolution, coarser than the reader's 0.01 mm).
Paths exact(const Entity& e) {
    // On a full circle a chord of 1/4000 turn strays from the arc by about 3.1e-7 of the radius,
    // 0.0003 at radius 1000, far below TOL.
    constexpr int N = 4000;
    switch (e.kind()) {
    case Kind::PointEnt: return {{static_cast<const PointEnt&>(e).pos}};
    case Kind::Line: return {{static_cast<const Line&>(e).p1, static_cast<const Line&>(e).p2}};
    case Kind::Circle:
    case Kind::Arc: {
        Pt c;
        double r = 0, a0 = 0, sweep = 360;
        if (e.kind() == Kind::Circle) {
            c = static_cast<const Circle&>(e).center;
            r = static_cast<const Circle&>(e).radius;
        } else {
            const auto& a = static_cast<const Arc&>(e);
            c = a.center;
            r = a.radius;
            a0 = a.start;
            // The angles are in degrees and an arc may cross zero: from 350 to 10 the difference
            // is -340, which the floored remainder turns into a sweep of 20.
            sweep = num::fmod_floor(a.end - a.start, 360.0);
        }
        Path p;
        for (int i = 0; i <= N; ++i) {
            const double t = (a0 + sweep * i / N) * std::numbers::pi / 180.0;
            p.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
        }
        return {p};
    }
    case Kind::Ellipse: {
        const auto& el = static_cast<const Ellipse&>(e);
        Path p;
        for (int i = 0; i <= N; ++i) p.push_back(el.point_at(el.start + el.sweep() * i / N));
        return {p};
    }
    case Kind::Polyline: {
        const auto& pl = static_cast<const Polyline&>(e);
        Path p;
        // Each segment gives its start and, if curved, the points between, but not its end: that
        // is the next segment's start. The last end is added after the loop.
        for (const Segment& s : pl.segments()) {
            if (geom::bulge_is_straight(s.p1, s.p2, s.bulge)) {
                p.push_back(s.p1);
                continue;
            }
            const geom::BulgeArc a = geom::bulge_arc(s.p1, s.p2, s.bulge);
            for (int i = 0; i < N / 4; ++i) {
                // These angles go to cos and sin as they are, in radians, unlike the degrees of
                // the Arc case above.
                const double t = a.start + a.sweep * i / (N / 4);
                p.push_back({a.cx + a.r * std::cos(t), a.cy + a.r * std::sin(t)});
            }
        }
        if (!pl.vertices.empty()) p.push_back(pl.closed ? p.front() : Pt{pl.vertices.back().x, pl.vertices.back().y});
        return {p};
    }
    case Kind::Hatch: return static_cast<const Hatch&>(e).rings();
    // Texts, dimensions and other kinds give no curve; check_case compares texts and dimensions by
    // their own values.
    default: return {};
    }
}

// `got` holds the entities of one layer in document order, which the comparison of kinds and the
// pairing of dimensions rely on. A failed ASSERT leaves only this function, so the caller goes on
// with the next case.
void check_case(const Json& c, const std::vector<ConstEntityPtr>& got, const std::string& where) {
    const std::string layer = c["layer"];
    SCOPED_TRACE(where + " " + layer);
    // A case with null kinds asks only that something was imported on its layer; nothing more is
    // compared.
    if (c["kinds"].is_null()) {
        EXPECT_FALSE(got.empty());
        return;
    }
    std::vector<std::string> kinds;
    for (const ConstEntityPtr& e : got) kinds.emplace_back(e->class_name());
    // Compared as lists, so order and repeats count too. Surplus texts and dimensions are caught
    // here, since the later checks look only for the expected ones.
    EXPECT_EQ(kinds, c["kinds"].get<std::vector<std::string>>());

    // Curves, both ways.
    const Paths ref = ref_paths(c["paths"]);
    Paths ours;
    for (const ConstEntityPtr& e : got)
        for (Path& p : exact(*e)) ours.push_back(std::move(p));
    if (!ref.empty()) {
        // Without any path of ours the first direction would have nothing to measure and would
        // pass with 0.
        ASSERT_FALSE(ours.empty());
        double worst = 0.0;
        for (const Path& p : ours)
            for (const Pt& q : p) worst = std::max(worst, dist_to(ref, q));
        EXPECT_LT(worst, TOL) << "our curve strays from ezdxf's";
        // The other direction is needed as well: half an arc lies wholly on the full one and
        // passes the first check, but the missing half is far from ours.
        worst = 0.0;
        for (const Path& p : ref)
            for (const Pt& q : p) worst = std::max(worst, dist_to(ours, q));
        EXPECT_LT(worst, TOL) << "ezdxf's curve strays from ours";
    }

    for (const Json& t : c["texts"]) {
        const Pt at{t[0].get<double>(), t[1].get<double>()};
        const std::string s = t[2];
        bool found = false;
        // Any text entity of the layer may match, whatever its order, but position and string must
        // agree on the same entity.
        for (const ConstEntityPtr& e : got)
            if (e->kind() == Kind::Text) {
                const auto& x = static_cast<const Text&>(*e);
                found = found || (geom::dist(x.pos, at) < 1e-6 && x.text == s);
            }
        EXPECT_TRUE(found) << "text " << s << " at " << at.x << ", " << at.y;
    }
    std::size_t k = 0;
    for (const ConstEntityPtr& e : got) {
        // k advances only on a dimension that has a partner in the list. Surplus ones are passed
        // over, so the check of k after the loop finds only missing ones.
        if (e->kind() != Kind::Dimension || k >= c["dims"].size()) continue;
        const Json& d = c["dims"][k++];
        const auto& dim = static_cast<const Dimension&>(*e);
        EXPECT_EQ(to_key(dim.kind), d[0].get<std::string>());
        EXPECT_NEAR(dim.measurement(), d[1].get<double>(), 1e-9);
    }
    EXPECT_EQ(k, c["dims"].size());
    if (c.contains("hatch")) {
        const auto& h = static_cast<const Hatch&>(*got.at(0));
        EXPECT_EQ(h.pattern, c["hatch"]["pattern"].get<std::string>());
        EXPECT_DOUBLE_EQ(h.scale, c["hatch"]["scale"].get<double>());
        EXPECT_DOUBLE_EQ(h.angle, c["hatch"]["angle"].get<double>());
        EXPECT_FALSE(h.base);
        EXPECT_EQ(h.loops.size(), c["hatch"]["loops"].get<std::size_t>());
    }
}

TEST(DxfImportFixtures, EveryVersionTextAndBinaryAsEzdxfSeesIt) {
    std::ifstream in(dir() + "/import.json");
    ASSERT_TRUE(in) << "fixtures missing: " << dir();
    const Json all = Json::parse(in);
    // Stops a short or empty index from passing with few files or none opened.
    ASSERT_EQ(all["files"].size(), 14u);
    for (const Json& f : all["files"]) {
        const std::string path = dir() + "/" + f["file"].get<std::string>();
        SCOPED_TRACE(path);
        const auto r = dxf_reader::import_dxf(path);
        const Document& doc = *r.doc;
        EXPECT_EQ(doc.dxf_version, std::optional<std::string>(f["version"].get<std::string>()));
        EXPECT_EQ(doc.source_units, f["version"] == "R12" ? 0 : 4);

        // Copied to a sorted map, so the order in which the report lists its keys doesn't matter.
        std::map<std::string, std::int64_t> skipped;
        for (const auto& [key, n] : r.report.skipped.items()) skipped[key] = n;
        // The parentheses round the second argument keep the comma inside the template arguments
        // from splitting it into two macro arguments.
        EXPECT_EQ(skipped, (f["skipped"].get<std::map<std::string, std::int64_t>>())) << r.report.summary();
        EXPECT_TRUE(r.report.warnings.empty()) << r.report.summary();

        std::map<std::string, std::vector<ConstEntityPtr>> by_layer;
        for (const auto& e : doc.entities) by_layer[e->layer].push_back(e);
        std::size_t cases = 0;
        for (const Json& c : f["cases"]) {
            // Indexing adds an empty list for a layer that received nothing, so check_case reports
            // the missing entities and the layer still counts in by_layer.
            check_case(c, by_layer[c["layer"].get<std::string>()], f["file"]);
            ++cases;
        }
        // Every case layer has an entry by now, so a stray layer shows as a surplus: with 20 cases
        // and one unexpected layer the size is 21.
        EXPECT_EQ(by_layer.size(), cases) << "entities only on the cases' layers";
        EXPECT_FALSE(doc.layers.contains("WYLACZONA"));
        EXPECT_FALSE(doc.layers.contains("PUSTA"));
        EXPECT_TRUE(doc.layers.contains("0"));

        // An ASSERT, because underlays[0] is read next.
        ASSERT_EQ(doc.underlays.size(), f["images"].get<std::size_t>());
        if (!doc.underlays.empty()) {
            const Underlay& u = doc.underlays[0];
            EXPECT_EQ(u.path, dir() + "/obraz.png");
            EXPECT_NEAR(u.width, 160.0, 1e-9);
            EXPECT_EQ(u.px_w, 640);
            EXPECT_EQ(u.px_h, 480);
            EXPECT_EQ(u.x, -200.0);
        }
    }
}

// The DXF fuzz corpora (damaged and hostile inputs the layer's fuzzing
// kept) opened as drawings: each one is read or refused with the layer's
// error, never a crash or another error.
TEST(DxfImportFixtures, EveryFuzzInputOpensOrFailsCleanly) {
    int opened = 0;
    for (const char* corpus : {"dxf", "dxf_geom"}) {
        const std::filesystem::path folder = test::source_dir() + "/fuzz/corpus/" + corpus;
        // Checked first, since directory_iterator throws on a folder that isn't there.
        ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
        for (const auto& item : std::filesystem::directory_iterator(folder)) {
            SCOPED_TRACE(item.path().string());
            std::ifstream in(item.path(), std::ios::binary);
            // The extra parentheses round the first iterator keep this from being parsed as a
            // function declaration.
            const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            try {
                // Reading and converting share one try, so a DxfError from either counts as a
                // refusal. An exception of another type leaves the test and fails it.
                const dxf::Document d = dxf::read_memory(data);
                const auto r = dxf_reader::import_document(d, item.path().string(), {.background = true});
                EXPECT_FALSE(r.report.summary().empty());
                ++opened;
            } catch (const dxf::DxfError&) {
                // refused by the layer with its message
            }
        }
    }
    // Without this a reader that refused every input would pass.
    EXPECT_GT(opened, 20);
}

// The thumbnail workers open drawings while the GUI thread does too: each
// import owns its state, so imports at the same time give what one alone gives.
TEST(DxfImportFixtures, ImportsOnSeveralThreadsAtOnce) {
    std::ifstream in(dir() + "/import.json");
    ASSERT_TRUE(in);
    std::vector<std::string> paths;
    const Json index = Json::parse(in);  // named: a range-for over a part of a temporary would read freed memory
    for (const Json& f : index.at("files")) paths.push_back(dir() + "/" + f.at("file").get<std::string>());
    // The expected reports are taken one import at a time, before any thread starts.
    std::vector<std::string> alone;
    for (const std::string& p : paths) alone.push_back(dxf_reader::import_dxf(p).report.summary());

    constexpr int THREADS = 4;
    // Sized before the threads start and never resized while they run. Each worker appends only to
    // its own got[t], so no lock is needed.
    std::vector<std::vector<std::string>> got(THREADS);
    std::vector<std::thread> workers;
    for (int t = 0; t < THREADS; ++t)
        workers.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (std::size_t i = 0; i < paths.size(); ++i) {
                    // Each thread starts at another file.
                    const std::size_t k = (i + static_cast<std::size_t>(t) * 3) % paths.size();
                    auto r = dxf_reader::import_dxf(paths[k]);
                    // One report per file is kept, from the first round, so got[t] ends with
                    // paths.size() entries. The later rounds only keep the imports overlapping.
                    if (round == 0) got[t].push_back(paths[k] + ": " + r.report.summary());
                }
        });
    // Joining comes before got is read; it also makes the workers' writes visible here.
    for (std::thread& w : workers) w.join();
    for (int t = 0; t < THREADS; ++t)
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // The same formula as in the worker, to find which file entry i came from. With 14
            // files thread 2 starts at file 6, so its entry 8 is file 0.
            const std::size_t k = (i + static_cast<std::size_t>(t) * 3) % paths.size();
            EXPECT_EQ(got[t][i], paths[k] + ": " + alone[k]);
        }
}

}  // namespace
