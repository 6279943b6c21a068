// What the SVG value grammar (svg_parse.cpp) and the walk of the document
// (svg_scene.cpp) share: the character tests and ASCII case of attribute
// values, and the sink that builds a path's segments as its data would, so
// that the basic shapes are made the way a path of theirs is read.
// Internal to the SVG reader.
#pragma once

#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/readers/svg/svg_parse.h"

namespace vm::svg::syntax {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kDeg = kPi / 180.0;

inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string lower(std::string_view s);
bool has_upper(std::string_view s);
// Whether s, in lower case, ends with `tail` (written in lower case).
bool ends_with_lower(std::string_view s, std::string_view tail);
std::string_view trim(std::string_view s);

inline Segment seg(Segment::Kind kind, Pt start, Pt end) {
    Segment s;
    s.kind = kind;
    s.start = start;
    s.end = end;
    return s;
}

// Builds segments; keeps the current point, the subpath start and the last
// control point for the smooth curves.
struct Sink {
    explicit Sink(std::vector<Segment>& o) : out(o) {}
    std::vector<Segment>& out;  // the caller's, so that its memory can be reused
    // The path holds all it may (MAX_PATH_SEGMENTS segments after its first
    // move, which draws none): its data ends here.
    bool full() const { return out.size() > MAX_PATH_SEGMENTS; }
    Pt cur, start, last_ctrl;
    char last_kind = 0;  // 'C' or 'Q' after a curve, for S and T
    bool open = false;

    void move(Pt p) {
        out.push_back(seg(Segment::Move, cur, p));
        cur = start = p;
        open = true;
        last_kind = 0;
    }
    void line(Pt p) {
        out.push_back(seg(Segment::Line, cur, p));
        cur = p;
        last_kind = 0;
    }
    void close() {
        out.push_back(seg(Segment::Close, cur, start));
        cur = start;
        last_kind = 0;
    }
    void cubic(Pt c1, Pt c2, Pt p) {
        Segment s = seg(Segment::Cubic, cur, p);
        s.c1 = c1;
        s.c2 = c2;
        out.push_back(s);
        cur = p;
        last_ctrl = c2;
        last_kind = 'C';
    }
    void quad(Pt c, Pt p) {
        Segment s = seg(Segment::Quad, cur, p);
        s.c1 = c;
        out.push_back(s);
        cur = p;
        last_ctrl = c;
        last_kind = 'Q';
    }
    void arc_frame(const Affine& frame, double t0, double sweep) {
        Segment s = seg(Segment::Arc, cur, Pt{});
        s.frame = frame;
        s.t0 = t0;
        s.sweep = sweep;
        s.end = s.point_at(1.0);
        out.push_back(s);
        cur = s.end;
        last_kind = 0;
    }
    // The endpoint form of an elliptic arc, turned into its centre form.
    void arc(double rx, double ry, double phi_deg, bool large, bool sweep_flag, Pt p);
};

// Path data into `out` (cleared first). Whether data was left unread
// because the path was full: a path of exactly the most segments is whole
// and says nothing of a cut.
bool parse_path_into(std::string_view d, std::vector<Segment>& out);

}  // namespace vm::svg::syntax
