#include "engine/draw/records.h"

namespace vm::draw {

const KindRow* kind_row(std::string_view key) {
    for (const KindRow& k : KINDS)
        if (k.key == key) return &k;
    return nullptr;
}

}  // namespace vm::draw
