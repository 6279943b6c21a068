// One layer name through the detail-layer reader (engine/layout/layout.h),
// as the fuzzer and the corpus regression test both run it. Layer names come
// from any DXF file, so every text must either give nothing or a position
// number of two to four digits, a non-empty name and a quantity; and a name
// written by layer_name for that position reads back as the same number and
// quantity.
//
// A crash, a hang, undefined behaviour or a broken invariant (checked with
// `require`, which aborts) is a bug.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/layout/layout.h"

namespace vm::layout::fuzz {

inline void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "layer fuzz: broken invariant: %s\n", what);
    std::abort();
}

inline int run_one(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto info = parse_layer(text);
    if (!info) return 0;
    require(info->number >= 0 && info->number <= 9999, "a number past four digits");
    require(!info->name.empty(), "an empty name");
    require(info->qty >= 0, "a negative quantity");
    analysis::PartGroup g;
    g.number = info->number;
    g.name = info->name;
    const int qty = info->qty < 1 ? 1 : (info->qty > 20 ? 20 : info->qty);
    for (int i = 0; i < qty; ++i) g.parts.push_back(std::make_shared<analysis::Part>());
    const auto back = parse_layer(layer_name(g));
    require(back.has_value(), "a written layer name that does not read back");
    require(back->number == info->number && back->qty == qty, "a written layer name read back otherwise");
    return 0;
}

}  // namespace vm::layout::fuzz
