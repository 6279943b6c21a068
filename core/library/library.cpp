#include "core/library/library.h"

#include "core/library/families.h"

namespace vm::library {

Values LibItem::defaults() const {
    Values v;
    for (const Param& p : params) v.insert_or_assign(p.key, p.def);
    return v;
}

double number_of(const Values& v, std::string_view key) {
    auto it = v.find(key);
    if (it == v.end()) return 0.0;
    if (const double* d = std::get_if<double>(&it->second)) return *d;
    if (const long long* i = std::get_if<long long>(&it->second)) return double(*i);
    return 0.0;
}

std::string text_of(const Values& v, std::string_view key) {
    auto it = v.find(key);
    if (it == v.end()) return {};
    if (const std::string* s = std::get_if<std::string>(&it->second)) return *s;
    return {};
}

Part build(const LibItem& item, const Values& values) {
    Values all = item.defaults();
    for (const auto& [k, val] : values) all.insert_or_assign(k, val);
    return item.build(all);
}

std::optional<std::string> validate(const LibItem& item, const Values& values) {
    Values all = item.defaults();
    for (const auto& [k, val] : values) all.insert_or_assign(k, val);
    return validate_family(item.key, all);
}

std::optional<Box> bbox_of(const Part& entities) {
    std::optional<Box> out;
    for (const EntityPtr& e : entities) {
        const Box b = e->bbox();
        if (!out) {
            out = b;
        } else {
            out->xmin = std::min(out->xmin, b.xmin);
            out->ymin = std::min(out->ymin, b.ymin);
            out->xmax = std::max(out->xmax, b.xmax);
            out->ymax = std::max(out->ymax, b.ymax);
        }
    }
    return out;
}

Part& rebase(Part& entities, std::string_view mode) {
    if (mode != INSERT_CENTER && mode != INSERT_LOWER_LEFT) return entities;
    const std::optional<Box> b = bbox_of(entities);
    if (!b) return entities;
    double dx = -b->xmin, dy = -b->ymin;
    if (mode == INSERT_CENTER) {
        dx = -(b->xmin + b->xmax) / 2;
        dy = -(b->ymin + b->ymax) / 2;
    }
    for (const EntityPtr& e : entities) e->translate(dx, dy);
    return entities;
}

}  // namespace vm::library
