// Pieces of the icon drawings (icons.cpp, icons_cad.cpp): the element
// styles with the colour placeholders, the element writers and the two
// generators of the CAD drawings. Numbers are written through vm::num.
#pragma once

#include <string>
#include <string_view>

namespace vm::icons::svg {

// A line style of colour placeholder `col` ("MAIN" or "ACC") and width `w`.
std::string line(std::string_view col, double w = 1.5);
// main line, accent line, accent fill, main fill
extern const std::string M, A, AF, MF;
// A line style with the dash array of the drawings (1.6 on, 1.9 off).
std::string dash(const std::string& style);

std::string p(std::string_view d, const std::string& style);
std::string c(double cx, double cy, double r, const std::string& style);
std::string r(double x, double y, double w, double h, const std::string& style, double rx = 0);
std::string e(double cx, double cy, double rx, double ry, const std::string& style);

// A filled accent dot, numbers in the shortest general form.
std::string g(double x, double y, double rad = 1.8);
// A filled triangle with its tip at (x, y) pointing at `ang` degrees (0 to
// the right, clockwise on screen), base centre `ln` behind the tip, base
// half-width `w`; numbers with two decimals.
std::string head(double x, double y, double ang, const std::string& fill = AF, double ln = 3.6, double w = 1.8);

}  // namespace vm::icons::svg
