// DXF parts of the library: every family written as DXF reads back through
// python3-ezdxf with the same geometry; a DXF file comes back as a part with
// the lower left corner of its box at the origin and its ids kept; the cache
// reuses a part while the file's time stays and hands out clones only.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/library/families.h"
#include "core/model/document.h"
#include "fileio/dxf_writer.h"
#include "fileio/library_dxf.h"
#include "support/data_folder.h"
#include "support/process.h"

namespace vm::library {
namespace {

namespace fs = std::filesystem;

// The entities of a DXF file's model space as python3-ezdxf reads them.
const char* EZDXF_DUMP = R"PY(
import ezdxf, json, sys
def dump(path):
  out = []
  for e in ezdxf.readfile(path).modelspace():
    t = e.dxftype()
    if t == 'LWPOLYLINE':
      out.append({'t': 'P', 'closed': bool(e.closed), 'v': [[p[0], p[1], p[4]] for p in e.get_points('xyseb')]})
    elif t == 'POLYLINE':
      out.append({'t': 'P', 'closed': bool(e.is_closed), 'v': [[v.dxf.location.x, v.dxf.location.y, v.dxf.bulge] for v in e.vertices]})
    elif t == 'CIRCLE':
      out.append({'t': 'C', 'c': [e.dxf.center.x, e.dxf.center.y], 'r': e.dxf.radius})
    elif t == 'LINE':
      out.append({'t': 'L', 'a': [e.dxf.start.x, e.dxf.start.y], 'b': [e.dxf.end.x, e.dxf.end.y]})
    else:
      out.append({'t': t})
  return out
print(json.dumps([dump(p) for p in sys.argv[1:]]))
)PY";

// One list of entities per file.
nlohmann::json ezdxf_entities(const std::vector<fs::path>& files, const fs::path& script) {
    // Paths go to the shell in single quotes, which covers spaces and letters outside ASCII but
    // not a quote within the path itself.
    std::string cmd = "/usr/bin/python3 '" + script.string() + "'";
    for (const fs::path& f : files) cmd += " '" + f.string() + "'";
    // Error output is joined to the result, so a Python traceback appears in the failure message
    // below.
    const test::Ran r = test::run(cmd + " 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
    // With exceptions off, bad output gives a discarded value in place of a throw; the caller's
    // is_array check then fails.
    return nlohmann::json::parse(r.out, nullptr, false);
}

// The document gets clones, so the caller's part keeps its own entities.
fs::path write_part(const Part& part, const fs::path& path) {
    Document doc;
    for (const EntityPtr& e : part) doc.add(e->clone());
    dxf_writer::export_dxf(doc, path.string());
    return path;
}

// All families are written first and read by one Python run, as starting it for each would be
// slow. The script dumps the files in argument order, so all[f] belongs to BUILTIN()[f]; the size
// check guards that pairing.
TEST(LibraryDxf, EveryFamilyWrittenAsDxfReadsBackThroughEzdxf) {
    const test::TempFolder tmp;
    const fs::path script = tmp.path() / "dump.py";
    std::ofstream(script) << EZDXF_DUMP;
    std::vector<fs::path> files;
    for (const LibItem& item : BUILTIN()) files.push_back(write_part(build(item), tmp.path() / (item.key + ".dxf")));
    const nlohmann::json all = ezdxf_entities(files, script);
    ASSERT_TRUE(all.is_array());
    ASSERT_EQ(all.size(), BUILTIN().size());
    for (std::size_t f = 0; f < files.size(); ++f) {
        const LibItem& item = BUILTIN()[f];
        SCOPED_TRACE(item.key);
        // Built a second time for comparison, so build must give the same entities in the same
        // order on each call.
        const Part part = build(item);
        const nlohmann::json& got = all[f];
        ASSERT_TRUE(got.is_array());
        ASSERT_EQ(got.size(), part.size());
        for (std::size_t i = 0; i < part.size(); ++i) {
            const nlohmann::json& g = got[i];
            if (const auto* p = dynamic_cast<const Polyline*>(part[i].get())) {
                // The type is asserted before the other keys are read: an entity of another type
                // has no such keys in the dump, and indexing a const json by a missing key is
                // undefined.
                ASSERT_EQ(g["t"], "P");
                EXPECT_EQ(g["closed"].get<bool>(), p->closed);
                // A closed polyline carries a flag and doesn't repeat its first vertex, so the
                // counts must match exactly.
                ASSERT_EQ(g["v"].size(), p->vertices.size());
                for (std::size_t k = 0; k < p->vertices.size(); ++k) {
                    EXPECT_NEAR(g["v"][k][0].get<double>(), p->vertices[k].x, 1e-9);
                    EXPECT_NEAR(g["v"][k][1].get<double>(), p->vertices[k].y, 1e-9);
                    EXPECT_NEAR(g["v"][k][2].get<double>(), p->vertices[k].bulge, 1e-9);
                }
            } else if (const auto* c = dynamic_cast<const Circle*>(part[i].get())) {
                ASSERT_EQ(g["t"], "C");
                EXPECT_NEAR(g["c"][0].get<double>(), c->center.x, 1e-9);
                EXPECT_NEAR(g["c"][1].get<double>(), c->center.y, 1e-9);
                EXPECT_NEAR(g["r"].get<double>(), c->radius, 1e-9);
            } else {
                // Parts are expected to hold only polylines, circles and lines. Any other type
                // makes this reference cast throw std::bad_cast and fails the test.
                const auto& l = dynamic_cast<const Line&>(*part[i]);
                ASSERT_EQ(g["t"], "L");
                EXPECT_NEAR(g["a"][0].get<double>(), l.p1.x, 1e-9);
                EXPECT_NEAR(g["a"][1].get<double>(), l.p1.y, 1e-9);
                EXPECT_NEAR(g["b"][0].get<double>(), l.p2.x, 1e-9);
                EXPECT_NEAR(g["b"][1].get<double>(), l.p2.y, 1e-9);
            }
        }
    }
}

TEST(LibraryDxf, PartComesBackAtTheLowerLeftCornerWithItsIds) {
    const test::TempFolder tmp;
    // The line spans 100 to 130 by 50 to 60 and the circle 115 to 125 by 65 to 75, so the common
    // box is 100 to 130 by 50 to 75. Moved by -100, -50 it becomes 0 to 30 by 0 to 25, as checked
    // below.
    Part shifted{std::make_shared<Line>(Pt{100, 50}, Pt{130, 60}), std::make_shared<Circle>(Pt{120, 70}, 5)};
    const fs::path file = write_part(shifted, tmp.path() / "część.dxf");
    const Part p = load_dxf_part(file);
    ASSERT_EQ(p.size(), 2u);
    const auto box = bbox_of(p);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->xmin, 0, 1e-9);
    EXPECT_NEAR(box->ymin, 0, 1e-9);
    EXPECT_NEAR(box->xmax, 30, 1e-9);
    EXPECT_NEAR(box->ymax, 25, 1e-9);
    EXPECT_NE(p[0]->id, -1) << "the ids of the document read";
    EXPECT_NE(p[0]->id, p[1]->id);
    // A missing file is an error here, while DxfPartCache::get answers it with nullopt.
    EXPECT_THROW(load_dxf_part(tmp.path() / "brak.dxf"), UserError);
}

TEST(LibraryDxf, CacheReusesWhileTheTimeStaysAndHandsOutClones) {
    const test::TempFolder tmp;
    const fs::path file = write_part(build(*BUILTIN_BY_KEY().at("washer")), tmp.path() / "p.dxf");
    DxfPartCache cache;
    auto a = cache.get(file);
    auto b = cache.get(file);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->size(), 2u);
    EXPECT_NE((*a)[0].get(), (*b)[0].get()) << "clones, never the kept entities";
    // Clones of one kept entity share its id, so ids are no way to tell two copies apart.
    EXPECT_EQ((*a)[0]->id, (*b)[0]->id);
    (*a)[0]->translate(1000, 0);
    EXPECT_NEAR((*cache.get(file))[0]->bbox().xmin, 0, 1e-9) << "moving a clone leaves the cache alone";

    // A changed file with a new time is read again.
    write_part(build(*BUILTIN_BY_KEY().at("hex_hole")), file);
    // The rewrite may fall within the same tick of the file clock as the first write. Moving the
    // time on by 5 seconds makes sure the cache sees a change.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
    auto c = cache.get(file);
    ASSERT_TRUE(c);
    // The washer had two entities and this part has one, a polyline, so the new content was read.
    ASSERT_EQ(c->size(), 1u);
    EXPECT_EQ((*c)[0]->kind(), Kind::Polyline);
    // The new reading replaced the old one under the same path instead of adding a second entry.
    EXPECT_EQ(cache.size(), 1u);

    fs::remove(file);
    EXPECT_EQ(cache.get(file), std::nullopt) << "a file that is gone";
    std::ofstream(tmp.path() / "zły.dxf") << "to nie jest DXF";
    EXPECT_THROW(cache.get(tmp.path() / "zły.dxf"), UserError);
    // The one entry left is that of the removed p.dxf: asking for a file that is gone doesn't drop
    // what was kept for it.
    EXPECT_EQ(cache.size(), 1u) << "a failed read leaves nothing cached";
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace vm::library
