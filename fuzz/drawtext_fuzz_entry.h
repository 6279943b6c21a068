// One input through the readers of the drawing tools and a running tool of
// every kind, as the fuzzer and the corpus regression test both run it: the
// text read as a number, a point (with and without a base), an option with a
// number and a pair of sizes, then typed into each kind at its first and
// second stage. Any crash, hang, undefined behaviour or a value or entity
// that is not finite is a bug (checked with `require`, which aborts).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/model/entities.h"
#include "engine/draw/draw_text.h"
#include "engine/draw/draw_tool.h"

namespace vm::draw::fuzz {

inline void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "drawtext fuzz: broken invariant: %s\n", what);
    std::abort();
}

inline bool finite_pt(Pt p) { return std::isfinite(p.x) && std::isfinite(p.y); }

inline void check_result(const DrawResult& r) {
    for (const auto& e : r.add) {
        require(e != nullptr, "an empty entity");
        const Box b = e->bbox();
        require(std::isfinite(b.xmin) && std::isfinite(b.ymin) && std::isfinite(b.xmax) && std::isfinite(b.ymax),
                "an entity that is not finite");
    }
}

inline int run_one(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto v = _num(text)) require(std::isfinite(*v), "a number that is not finite");
    for (const std::optional<Pt> base : {std::optional<Pt>{}, std::optional<Pt>{Pt{1.5, -2}}})
        if (const auto p = parse_point(text, base)) require(finite_pt(*p), "a point that is not finite");
    if (const auto o = _opt_num(upper_pl(text), {"R", "F", "K", "B", "S", "Z", "W", "D"}))
        require(std::isfinite(o->second), "an option number that is not finite");
    if (const auto d = _dims(text)) require(std::isfinite(d->first) && std::isfinite(d->second), "sizes not finite");
    require(!_fmt(_num(text).value_or(0.0)).empty(), "an empty number text");
    for (const KindRow& k : KINDS) {
        for (int picks = 0; picks < 3; ++picks) {
            DrawOptions opts;
            DrawTool t(k.value, opts);
            for (int i = 0; i < picks; ++i) t.click({10.0 * i, 3.0 * i * i});
            const DrawResult r = t.text(text, {7, 4});
            check_result(r);
            require(!t.prompt().empty(), "an empty prompt");
            check_result(t.click({-4, 9}));
            for (const auto& e : t.preview({5, 5})) require(e != nullptr, "an empty preview entity");
            for (const auto& f : t.dyn_fields({5, 5})) require(std::isfinite(f.value), "a field value not finite");
        }
    }
    return 0;
}

}  // namespace vm::draw::fuzz
