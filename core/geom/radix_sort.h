// A stable sort of records by an unsigned 64-bit key, by its 16-bit digits
// from the least significant up: linear in the count and with no
// comparisons, for the hundreds of thousands of keys the sweeps and the
// joining of strokes sort. Digits that every key shares are passed over,
// so small or clustered keys take one or two passes.
//
//   std::vector<Rec> v = ..., tmp(v.size());
//   std::vector<std::uint32_t> count;
//   sort_by_digits(v, tmp, count, [](const Rec& r) { return r.key; });
//
// `tmp` must be as long as `v`; `v` and `tmp` may come back swapped (v holds
// the result either way). `count` is scratch space, kept by callers that
// sort often.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace vm::geom {

template <class Vec, class KeyOf>
void sort_by_digits(Vec& v, Vec& tmp, std::vector<std::uint32_t>& count, KeyOf&& key_of) {
    std::uint64_t any = 0, all = ~std::uint64_t{0};
    for (const auto& e : v) {
        const std::uint64_t k = key_of(e);
        any |= k;
        all &= k;
    }
    count.resize(std::size_t{1} << 16);
    for (int shift = 0; shift < 64; shift += 16) {
        if ((((any ^ all) >> shift) & 0xFFFF) == 0) continue;
        std::fill(count.begin(), count.end(), 0u);
        for (const auto& e : v) ++count[(key_of(e) >> shift) & 0xFFFF];
        std::uint32_t sum = 0;
        for (std::uint32_t& c : count) sum += std::exchange(c, sum);
        for (const auto& e : v) tmp[count[(key_of(e) >> shift) & 0xFFFF]++] = e;
        v.swap(tmp);
    }
}

}  // namespace vm::geom
