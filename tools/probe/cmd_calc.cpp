// vmprobe calc STEP...: the expression calculator (engine/calculator.h) as
// the command line, the dynamic-input fields and the calculator page use it,
// one step after another with one previous result (`ans`):
//
//   eval TEXT               evaluate: the value, or the CalcError message
//   expand TEXT             an "=" entry as command text with its values
//   fmt VALUE [DEC]         a value for display (decimal comma)
//   fmt-input VALUE [DEC]   a value for command text (decimal point)
//   mass AREA THICK DENSITY the mass of a sheet part in kilograms
//
// A successful eval or expand makes its last value the next `ans`, as the
// canvas does; a failure keeps it. Prints every step and the materials.
#include "core/geom/num.h"
#include "engine/calculator.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

// An optional decimal-places argument after a value.
int places_arg(Args& a, std::size_t& i) {
    if (i + 1 >= a.size()) return 6;
    const auto d = num::parse_int(a.at(i + 1));
    if (!d) return 6;
    ++i;
    if (*d < 0 || *d > 15) throw UsageError("decimals: 0 to 15");
    return static_cast<int>(*d);
}

int run_calc(Args& a) {
    std::optional<double> ans;
    Json steps = Json::array();
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::string& op = a.at(i);
        Json s{{"op", op}};
        if (op == "eval" || op == "expand") {
            const std::string& text = a.at(++i);
            s["text"] = text;
            try {
                if (op == "eval") {
                    const double v = calc::evaluate(text, ans);
                    s["value"] = v;
                    ans = v;
                } else {
                    const calc::Expansion x = calc::expand(text, ans);
                    s["command"] = x.text;
                    s["values"] = x.values;
                    if (!x.values.empty()) ans = x.values.back();
                }
            } catch (const calc::CalcError& e) {
                s["error"] = e.what();
            }
        } else if (op == "fmt" || op == "fmt-input") {
            const double v = a.number(++i);
            const int dec = places_arg(a, i);
            s["text"] = op == "fmt" ? calc::fmt(v, dec) : calc::fmt_input(v, dec);
        } else if (op == "mass") {
            s["kg"] = calc::mass_kg(a.number(i + 1), a.number(i + 2), a.number(i + 3));
            i += 3;
        } else {
            throw UsageError("unknown step: " + op);
        }
        steps.push_back(std::move(s));
    }
    Json materials = Json::array();
    for (const calc::Material& m : calc::MATERIALS)
        materials.push_back(Json{{"name", std::string(m.name)}, {"density", m.density}});
    print_json(Json{{"steps", std::move(steps)}, {"ans", ans ? Json(*ans) : Json()}, {"materials", materials}});
    return 0;
}

VM_PROBE_COMMAND(Command{"calc",
                         "STEP...   (the calculator with one previous result; steps: eval TEXT | expand TEXT | "
                         "fmt VALUE [DEC] | fmt-input VALUE [DEC] | mass AREA_MM2 THICK_MM DENSITY)",
                         run_calc});

}  // namespace
}  // namespace vm::probe
