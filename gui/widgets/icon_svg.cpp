/*
 * Writes SVG elements as text. The styles hold colour placeholders instead of colours and start
 * with a space, so that an element writer can append them straight after its last attribute.
 */
#include "gui/widgets/icon_svg.h"

#include <cmath>
#include <numbers>

#include "core/geom/num.h"

namespace vm::icons::svg {

namespace {
std::string n(double v) { return num::general(v, 6); }
}  // namespace

std::string line(std::string_view col, double w) {
    return " fill=\"none\" stroke=\"" + std::string(col) + "\" stroke-width=\"" + n(w) +
           "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
}

// These are set up at program start in no fixed order relative to other source files, so a global
// elsewhere must not be built from them.
const std::string M = line("MAIN");
const std::string A = line("ACC");
const std::string AF = " fill=\"ACC\" stroke=\"none\"";
const std::string MF = " fill=\"MAIN\" stroke=\"none\"";

std::string dash(const std::string& style) { return style + " stroke-dasharray=\"1.6 1.9\""; }

std::string p(std::string_view d, const std::string& style) {
    return "<path d=\"" + std::string(d) + "\"" + style + "/>";
}

std::string c(double cx, double cy, double rad, const std::string& style) {
    return "<circle cx=\"" + n(cx) + "\" cy=\"" + n(cy) + "\" r=\"" + n(rad) + "\"" + style + "/>";
}

std::string r(double x, double y, double w, double h, const std::string& style, double rx) {
    std::string s = "<rect x=\"" + n(x) + "\" y=\"" + n(y) + "\" width=\"" + n(w) + "\" height=\"" + n(h) + "\"";
    if (rx > 0) s += " rx=\"" + n(rx) + "\"";
    return s + style + "/>";
}

std::string e(double cx, double cy, double rx, double ry, const std::string& style) {
    return "<ellipse cx=\"" + n(cx) + "\" cy=\"" + n(cy) + "\" rx=\"" + n(rx) + "\" ry=\"" + n(ry) + "\"" + style +
           "/>";
}

std::string g(double x, double y, double rad) { return c(x, y, rad, AF); }

std::string head(double x, double y, double ang, const std::string& fill, double ln, double w) {
    const double a = ang * std::numbers::pi / 180;
    const double ux = std::cos(a), uy = std::sin(a);
    // The base centre lies behind the tip and the two corners stand at right angles to the
    // direction: tip (10, 10), angle 0, length 4 and half-width 2 give the corners (6, 12) and (6,
    // 8).
    const double bx = x - ln * ux, by = y - ln * uy;
    auto f = [](double v) { return num::fixed(v, 2); };
    return "<path d=\"M" + f(x) + " " + f(y) + "L" + f(bx - w * uy) + " " + f(by + w * ux) + "L" + f(bx + w * uy) +
           " " + f(by - w * ux) + "Z\"" + fill + "/>";
}

}  // namespace vm::icons::svg
