#include "engine/modtools/mod_opts.h"

#include "core/model/dimstyle.h"

namespace vm::modtools {

std::string fmt3(double v) { return dimstyle::fmt_value(v, 3); }

tool::OptionState base_state(const ModOpts& o) {
    return {{"whole", false},       {"polar", false},       {"split", o.div_split},  {"brk_point", o.brk_point},
            {"tan_par", o.tan_par}, {"tan_ext", o.tan_ext}, {"tan_trim", o.tan_trim}};
}

std::string chamfer_text(const ModOpts& o) {
    const auto [a, b] = o.chamfer;
    return a == b ? fmt3(a) : fmt3(a) + ";" + fmt3(b);
}

}  // namespace vm::modtools
