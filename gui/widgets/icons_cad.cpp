// The drawings in the convention of CAD tool bars: the geometry a command
// works on in main lines, its defining points as accent dots, its result in
// the accent colour, arrows and dimension lines ending in filled heads.
#include "gui/widgets/icon_svg.h"
#include "gui/widgets/icons.h"

namespace vm::icons {

using namespace svg;

namespace {

Table make_new() {
    const std::string MD = dash(M), AD = dash(A), M1 = line("MAIN", 1), A1 = line("ACC", 1);
    return {
        {"point", p("M12 4V8.5M12 15.5V20M4 12H8.5M15.5 12H20", M1) + g(12, 12, 2.4)},
        {"line", p("M5 19L19 5", M) + g(5, 19) + g(19, 5)},
        {"tangent", c(9, 14, 6, M) + p("M2.5 9.1L21.5 3.5", A) + g(7.3, 8.2, 1.5)},
        {"polyline", p("M3 19L8 7L15 15L21 5", M) + g(3, 19) + g(8, 7) + g(15, 15) + g(21, 5)},
        {"polygon", p("M12 3.5L20.1 9.4L17 18.9H7L3.9 9.4Z", M) + g(12, 12, 1.4) + p("M12 12L12 3.5", AD)},
        {"star",
         p("M12 3L14.2 9.3L21 9.5L15.6 13.6L17.6 20.3L12 16.3L6.4 20.3L8.4 13.6L3 9.5L9.8 9.3Z", M) + g(12, 12.5, 1.4)},
        {"rect", r(4, 6, 16, 12, M) + g(4, 18) + g(20, 6)},
        {"square", r(5, 5, 14, 14, M) + g(5, 19) + g(19, 5) + p("M5 19L19 5", AD)},
        {"slot", r(3, 8, 18, 8, M, 4) + g(7, 12, 1.5) + g(17, 12, 1.5) + p("M7 12H17", AD)},
        {"slot_arc", p("M3.5 19A15.5 15.5 0 0 1 19 3.5M9.5 19A9.5 9.5 0 0 1 19 9.5", M) +
                         p("M3.5 19A3 3 0 0 0 9.5 19M19 3.5A3 3 0 0 1 19 9.5", M) + g(6.5, 19, 1.4) + g(19, 6.5, 1.4)},
        {"arc", p("M4 17A9 9 0 0 1 20 17", M) + g(4, 17) + g(12, 8.6) + g(20, 17)},
        {"arc_c", p("M4 15A8 8 0 0 1 20 15", M) + g(12, 15) + p("M12 15L4 15", AD) + g(4, 15, 1.5) + g(20, 15, 1.5)},
        {"arc_ser", p("M3 17A5 5 0 0 1 12 13A5 5 0 0 0 21 9", M) + g(3, 17, 1.5) + g(12, 13, 1.5) + g(21, 9, 1.5)},
        {"circle", c(12, 12, 8.5, M) + p("M12 12L18 6", M1) + g(12, 12)},
        {"circle2p", c(12, 12, 8.5, M) + p("M3.5 12H20.5", AD) + g(3.5, 12) + g(20.5, 12)},
        {"circle2pd", c(12, 9, 6.5, M) + p("M6.5 12.5H17.5", AD) + g(6.5, 12.5, 1.5) + g(17.5, 12.5, 1.5) +
                          p("M5.5 19.5H18.5M5.5 17.5V21.5M18.5 17.5V21.5", A1)},
        {"circle3p", c(12, 12, 8.5, M) + g(4.3, 15.6) + g(15.6, 4.3) + g(18.6, 17.3)},
        {"circle_ttr", p("M3 3V21M3 21H21", M) + c(10, 14, 6.5, A) + g(3.5, 14, 1.5) + g(10, 20.5, 1.5)},
        {"donut", c(12, 12, 8.5, M) + c(12, 12, 4.5, M) + p("M12 12H16.5", A1) + g(12, 12, 1.4)},
        {"ellipse", e(12, 12, 9, 5.5, M) + g(12, 12, 1.5) + g(21, 12, 1.5) + g(12, 6.5, 1.5)},
        {"text", p("M5 5H19M12 5V20", line("MAIN", 2)) + p("M9 20H15", M) + g(5, 20, 1.5)},
        {"text_laser", p("M5 5H14M9.5 5V12M6 12H13", M) + p("M9.5 12V20", AD) + p("M15 10L21 16M15 16L21 10", A1)},
        {"divide",
         p("M3 12H21", M) + g(3, 12, 1.3) + g(9, 12, 1.5) + g(15, 12, 1.5) + g(21, 12, 1.3) + p("M9 8V16M15 8V16", A1)},
        {"measure",
         p("M3 16H21", M) + p("M3 13V19M9 14V18M15 14V18M21 13V19", M1) + head(9, 9, 0, AF, 3, 1.6) + p("M3 9H8", A)},
        {"erase", p("M4 17L20 7", MD) + p("M8 3L16 11M16 3L8 11", A) + p("M4 21H20", M)},
        {"copy", p("M3 15L9 9L11 15Z", M) + p("M13 9L19 3L21 9Z", A) + p("M8 13L14 7", A1) +
                     head(16, 5, -45, AF, 3, 1.6) + g(3, 15, 1.4)},
        {"mirror", p("M12 2V22", dash(line("MAIN", 1))) + p("M9 6L3 18H9Z", M) + p("M15 6L21 18H15Z", A) +
                       g(12, 4, 1.3) + g(12, 20, 1.3)},
        {"offset",
         p("M4 20L4 10A6 6 0 0 1 10 4H20", M) + p("M8 20L8 10A2 2 0 0 1 10 8H20", A) + head(8, 14, 0, AF, 3, 1.4)},
        {"array", r(3, 3, 5, 5, M) + r(10, 3, 5, 5, A) + r(17, 3, 4, 5, A) + r(3, 10, 5, 5, A) + r(10, 10, 5, 5, A) +
                      r(3, 17, 5, 4, A) + g(5.5, 5.5, 1.2)},
        {"move", r(3, 12, 8, 8, M) + r(13, 4, 8, 8, AD) + p("M7 16L14.5 8.5", A1) + head(17, 6, -45) + g(7, 16)},
        {"rotate", p("M5 19L12 19", M) + p("M5 19L10.5 10", A) + p("M15 19A10 10 0 0 0 12.5 12", A1) +
                       head(12.5, 11.5, 240, AF, 3, 1.5) + g(5, 19)},
        {"scale",
         r(3, 13, 8, 8, M) + r(3, 3, 18, 18, A) + p("M11 13L17 7", A1) + head(18, 6, -45, AF, 3, 1.5) + g(3, 21)},
        {"stretch", p("M3 20V8H10", M) + p("M10 8H21V20H3", MD) + r(13, 4, 10, 8, dash(line("ACC", 1))) +
                        p("M10 14H19", A) + head(20, 14, 0)},
        {"trim", p("M16 3L8 21", M) + p("M3 12H12", M) + p("M12 12H21", AD) + p("M17 9L21 13M21 9L17 13", A1)},
        {"extend", p("M20 3V21", M) + p("M3 12H10", M) + p("M10 12H16.4", A) + head(20, 12, 0) + g(3, 12, 1.5)},
        {"break", p("M3 12H8M16 12H21", M) + p("M8 12H16", AD) + g(8, 12) + g(16, 12)},
        {"join", p("M3 17L9 7M15 7L21 17", M) + p("M9 7H15", A) + g(9, 7) + g(15, 7)},
        {"chamfer", p("M4 21V11M13 3H21", M) + p("M4 11L13 3", A) + p("M4 11V3H13", dash(line("MAIN", 1))) +
                        g(4, 11, 1.5) + g(13, 3, 1.5)},
        {"fillet", p("M4 21V12M12 4H21", M) + p("M4 12A8 8 0 0 1 12 4", A) + p("M4 12V4H12", dash(line("MAIN", 1))) +
                       g(4, 12, 1.5) + g(12, 4, 1.5)},
        {"explode", p("M4 11V4H11M13 4H20V11M20 13V20H13M11 20H4V13", M) + head(3, 3, 225, AF, 3, 1.5) +
                        head(21, 3, -45, AF, 3, 1.5) + head(21, 21, 45, AF, 3, 1.5) + head(3, 21, 135, AF, 3, 1.5)},
        {"dim_linear", p("M5 5V20M19 5V20", M1) + p("M5 20H19", dash(line("MAIN", 1))) + p("M8 9H16", A) +
                           head(5, 9, 180) + head(19, 9, 0)},
        {"dim_aligned", p("M4 20L20 4", M) + p("M4 20L1.5 17.5M20 4L17.5 1.5", M1) + p("M5.3 15.9L15.9 5.3", A) +
                            head(3.2, 18, 135) + head(18, 3.2, -45) + g(4, 20, 1.4) + g(20, 4, 1.4)},
        {"dim_radius",
         c(11, 13, 8, M) + p("M11 13L15.5 8.5", A) + head(16.7, 7.3, -45) + p("M16.7 7.3L21 3", A1) + g(11, 13, 1.5)},
        {"dim_diameter", c(12, 12, 8, M) + p("M8.5 15.5L15.5 8.5", A) + head(6.3, 17.7, 135) + head(17.7, 6.3, -45)},
        {"dim_angular", p("M3 20H21M3 20L15 4", M) + p("M13 20A10 10 0 0 0 9.5 12.3", A) +
                            head(13.3, 19.6, 90, AF, 3, 1.5) + head(9.2, 12, 215, AF, 3, 1.5) + g(3, 20, 1.4)},
        {"dim_leader", p("M5 18L12 9H21", M) + head(4, 19.5, 127) + p("M14 6H21", A1)},
        {"centermark",
         c(12, 12, 7.5, M) + p("M12 2V22M2 12H22", dash(line("ACC", 1))) + p("M9.5 12H14.5M12 9.5V14.5", A)},
        {"centerline", p("M4 5H20M4 19H20", M) + p("M2 12H22", AD) + g(4, 12, 1.3) + g(20, 12, 1.3)},
        {"merge", p("M3 8H13V17H3Z", M) + p("M9 5H21V15H9", MD) + p("M3 8V17H9V15H21V5H9V8Z", A1)},
        {"overkill",
         p("M3 8H21", M) + p("M3 11H21", AD) + p("M14 14L20 20M20 14L14 20", A) + g(3, 8, 1.4) + g(21, 8, 1.4)},
    };
}

}  // namespace

const Table& NEW() {
    static const Table t = make_new();
    return t;
}

}  // namespace vm::icons
