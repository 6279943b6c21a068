#include "engine/draw/records.h"

namespace vm::draw {

std::string_view kind_noun(DrawKind k) {
    for (const KindRow& r : KINDS)
        if (r.value == k) return r.noun;
    return {};
}

std::optional<DrawStart> draw_start(std::string_view key) {
    if (key == SQUARE_KEY) return DrawStart{DrawKind::Rect, true};
    if (const auto k = from_key<DrawKind>(key)) return DrawStart{*k, false};
    return std::nullopt;
}

}  // namespace vm::draw
