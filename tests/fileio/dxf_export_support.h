// Shared pieces of the drawing-export tests: a drawing with every entity
// kind, writing it, reading the result back with the DXF layer's reader and
// with python3-ezdxf (scripts/dxf/audit_dxf.py --facts), and switching the font
// services off (the test main installs the program's).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/colors.h"
#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/font_services.h"
#include "core/model/hatch.h"
#include "core/model/lasertext.h"
#include "fileio/dxf/reader.h"
#include "fileio/dxf_writer.h"
#include "support/paths.h"
#include "support/process.h"

namespace vm::test {

inline const std::vector<std::string> ALL_VERSIONS = {"R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"};
inline const std::string POLISH = "Ø10 ±0,1 ąęłŻ";

inline std::string export_dir() {
    const std::string d = binary_dir() + "/dxf_export";
    std::filesystem::create_directories(d);
    return d;
}

// No font services for the guard's life (no laser-text contours, texts
// estimated), as in a program without fonts.
class NoFontServices : public ScopedFontServices {
public:
    NoFontServices() : ScopedFontServices(nullptr) {}
};

template <class T>
std::shared_ptr<T> add_to(Document& doc, std::shared_ptr<T> e) {
    doc.add(e);
    return e;
}

inline std::shared_ptr<Dimension> dim(Document& doc, DimKind kind, Pt p1, Pt p2, Pt loc) {
    auto d = make<Dimension>(kind);
    d->p1 = p1;
    d->p2 = p2;
    d->loc = loc;
    d->layer = doc.dim_layer;
    return add_to(doc, d);
}

inline std::shared_ptr<Dimension> radial(Document& doc, DimKind kind, Pt c, double r, Pt loc) {
    auto d = make<Dimension>(kind);
    d->p1 = c;
    d->radius = r;
    d->loc = loc;
    d->layer = doc.dim_layer;
    return add_to(doc, d);
}

inline std::shared_ptr<Dimension> angular(Document& doc, Pt vertex, Pt a, Pt b, Pt loc) {
    auto d = make<Dimension>(DimKind::Angular);
    d->p3 = vertex;
    d->p1 = a;
    d->p2 = b;
    d->loc = loc;
    d->layer = doc.dim_layer;
    return add_to(doc, d);
}

inline std::shared_ptr<Text> text(Document& doc, std::string s, Pt pos, double h = 3.5) {
    auto t = make<Text>();
    t->text = std::move(s);
    t->pos = pos;
    t->height = h;
    return add_to(doc, t);
}

inline std::shared_ptr<LaserText> laser_text(Document& doc, std::string s, Pt pos) {
    auto t = make<LaserText>();
    t->text = std::move(s);
    t->pos = pos;
    t->layer = "GRAWER";
    return add_to(doc, t);
}

// A drawing of every kind: coloured layers (one hidden, one in a true
// colour, an axis layer), lines, a point, a circle, an arc, two ellipses,
// polylines with arcs, a solid and two pattern hatches, plain and
// multi-line texts with fonts, a laser text, dimensions of every kind with
// tolerances, leaders with both marks and an underlay.
// A rotated, half-transparent underlay whose image is not on this machine.
inline Underlay sample_underlay() {
    Underlay u;
    u.path = "C:/rysunki/podkład.png";
    u.x = -100;
    u.y = -100;
    u.width = 160;
    u.px_w = 640;
    u.px_h = 480;
    u.rotation = 10;
    u.opacity = 0.125;
    return u;
}

inline std::unique_ptr<Document> every_kind() {
    auto doc = std::make_unique<Document>();
    Document& d = *doc;
    d.layers.put(Layer{"KONTUR", colors::from_rgb(255, 128, 0), true, "Continuous"});
    d.layers.put(Layer{"OSIE", 5, true, "CENTER"});
    d.layers.put(Layer{"UKRYTE", 3, false, "DASHED"});
    d.layers.put(Layer{"WYMIARY", 4, true, "Continuous"});
    d.layers.put(Layer{"GRAWER", 1, true, "Continuous"});

    auto line = add_to(d, make<Line>(Pt{0, 0}, Pt{200, 0}));
    line->layer = "KONTUR";
    auto dashdot = add_to(d, make<Line>(Pt{0, 10}, Pt{200, 10}));
    dashdot->linetype = "DASHDOT";
    dashdot->color = 1;
    add_to(d, make<PointEnt>(Pt{5, 5}));
    auto circle = add_to(d, make<Circle>(Pt{50, 50}, 12.5));
    circle->color = colors::from_rgb(0, 200, 30);
    circle->layer = "KONTUR";
    add_to(d, make<Arc>(Pt{100, 50}, 20.0, 30.0, 300.0))->layer = "UKRYTE";
    add_to(d, make<Ellipse>(Pt{150, 50}, Pt{40, 0}, 0.5))->layer = "KONTUR";
    add_to(d, make<Ellipse>(Pt{250, 50}, Pt{0, 15}, 2.0, 0.5, 2.0))->layer = "KONTUR";
    add_to(d, make<Polyline>(std::vector<Vertex>{{0, 100, 0}, {100, 100, 0.41421356237309503}, {100, 150, 0},
                                                 {0, 150, -1.0}},
                             true))
        ->layer = "KONTUR";
    auto axis = add_to(d, make<Line>(Pt{-10, 125}, Pt{110, 125}));
    axis->layer = "OSIE";
    axis->linetype = "CENTER";

    const Paths plate = {{{300, 0}, {400, 0}, {400, 80}, {300, 80}}, {{320, 20}, {360, 20}, {360, 60}, {320, 60}}};
    add_to(d, make<Hatch>(plate, "SOLID"))->color = 8;
    add_to(d, make<Hatch>(plate, "ANSI31", 2.0, 30.0))->color = colors::from_rgb(0, 0, 255);
    hatch::Pattern own = {{0.0, {0, 0}, {0, 3}, {2.0, -1.0}}, {90.0, {0, 0}, {0, 3}, {}}};
    add_to(d, make<Hatch>(Paths{{{420, 0}, {480, 0}, {480, 40}}}, "MOJ", 1.0, 0.0, own));

    auto t1 = text(d, POLISH, {10, 200});
    t1->font = "Arial";
    t1->bold = true;
    t1->halign = HAlign::Center;
    t1->valign = VAlign::Middle;
    auto t2 = text(d, "pierwszy\ndrugi\ntrzeci", {10, 230}, 2.5);
    t2->font = "DejaVu Sans";
    t2->italic = true;
    text(d, "zwykły", {10, 260});
    laser_text(d, "AB", {100, 200});

    auto lin = dim(d, DimKind::Linear, {0, 0}, {200, 0}, {100, -20});
    lin->tol = TolKind::Sym;
    lin->tol_up = 0.1;
    dim(d, DimKind::Aligned, {0, 100}, {100, 150}, {40, 140})->tol = TolKind::Ref;
    auto dia = radial(d, DimKind::Diameter, {50, 50}, 12.5, {80, 80});
    dia->tol = TolKind::Dev;
    dia->tol_up = 0.2;
    dia->tol_low = -0.1;
    radial(d, DimKind::Radius, {100, 50}, 20.0, {130, 60});
    angular(d, {0, 0}, {50, 0}, {0, 50}, {30, 30});
    auto leader = dim(d, DimKind::Leader, {400, 80}, {}, {430, 110});
    leader->text = "Blacha 2 mm\nS235";
    auto dot = dim(d, DimKind::Leader, {300, 0}, {}, {280, -30});
    dot->text = "Ø10";
    dot->mark = LeaderMark::Dot;

    d.underlays.push_back(sample_underlay());
    d.notify();
    return doc;
}

// Writes the drawing; returns the file's path and the save's warnings.
struct Written {
    std::string path;
    std::vector<std::string> warnings;
};

inline Written write(const Document& doc, const std::string& version, const std::string& name,
                     bool contours_only = false) {
    Written w;
    w.path = export_dir() + "/" + name + "_" + version + ".dxf";
    w.warnings = dxf_writer::export_dxf(doc, w.path, version, contours_only);
    return w;
}

inline dxf::Document read_back(const std::string& path) { return dxf::read_file(path, {.recover = false}); }

// Model-space entities in file order.
inline std::vector<const dxf::Entity*> model(const dxf::Document& doc) {
    std::vector<const dxf::Entity*> out;
    for (const auto& e : doc.modelspace()) out.push_back(&e);
    return out;
}

// Model-space entities of one DXF type.
inline std::vector<const dxf::Entity*> of_type(const dxf::Document& doc, std::string_view type) {
    std::vector<const dxf::Entity*> out;
    for (const auto& e : doc.modelspace())
        if (e.type == type) out.push_back(&e);
    return out;
}

// python3-ezdxf's view of each file (scripts/dxf/audit_dxf.py --facts), in order.
inline std::vector<nlohmann::json> ezdxf_facts(const std::vector<std::string>& paths) {
    std::string cmd = "/usr/bin/python3 '" + source_dir() + "/scripts/dxf/audit_dxf.py' --facts";
    for (const auto& p : paths) cmd += " '" + p + "'";
    const Ran r = run(cmd + " 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
    std::vector<nlohmann::json> out;
    std::size_t pos = 0;
    while (pos < r.out.size()) {
        const std::size_t nl = r.out.find('\n', pos);
        const std::string line = r.out.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? r.out.size() : nl + 1;
        if (!line.empty() && line.front() == '{') out.push_back(nlohmann::json::parse(line));
    }
    EXPECT_EQ(out.size(), paths.size()) << r.out;
    return out;
}

// The strings of one entity's OSTRANVELDE XDATA.
inline std::vector<std::string> program_xdata(const dxf::Entity& e) {
    std::vector<std::string> out;
    for (const dxf::Tag& t : e.xdata("OSTRANVELDE")) out.emplace_back(t.str());
    return out;
}

}  // namespace vm::test
