// Letters of laser texts, each built once per font, style and size and then
// only placed: the font's letter shape scaled to the text's height,
// repaired and simplified (and, for stencils, with its bridges cut) about
// the letter's own origin, kept in bounded least-recently-used caches
// shared by all threads. Internal to the laser-text module.
//
// A letter built alone equals what the whole text's union and
// simplification make of it as long as no other letter comes near it (its
// simplified outline moves by at most the tolerance); letters closer than
// that are united and simplified together where they stand (see build()).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/model/font_services.h"
#include "core/model/lasertext.h"

namespace vm::lasertext::letters {

// Entries kept in each cache. A simplified letter has some 50 points at any
// height (the tolerance grows with it), 1 to 2 kB, so each cache stays
// within a few megabytes; a text needs one entry per distinct letter.
inline constexpr std::size_t CACHE_SIZE = 2048;

using Polys = std::vector<geosx::PolygonRings>;

struct Letter {
    Polys polys;           // simplified, millimetres about the letter's origin
    Box raw_box;           // of the scaled letter before simplification
    bool too_big = false;  // beyond MAX_COORD: the text gets no contours
};

struct Bridged {
    Polys pieces;
    int islands_left = 0;
};

// The simplification tolerance at cap height h (mm).
double tolerance(double h);

// Polygons of a letter shape in cap heights scaled by h and moved by
// (dx, dy), each repaired when invalid.
std::vector<geosx::Geom> placed(const Polys& shape, double h, double dx, double dy);

// The letter `g` of a request's font at the request's height; cached by the
// glyph's name, the request's family, bold, italic and height and the font
// services' generation, computed afresh for a glyph without a name.
std::shared_ptr<const Letter> letter(const PlacedGlyph& g, const Request& r);

// The letter's stencil pieces for bridge width w and the request's bridges
// and direction; cached as the letter is, with w, bridges and direction.
std::shared_ptr<const Bridged> bridged(const PlacedGlyph& g, const Request& r, const Letter& l, double w);

// Whether letters are reused (tests compare builds with and without).
void set_caching(bool on);

void clear();

}  // namespace vm::lasertext::letters
