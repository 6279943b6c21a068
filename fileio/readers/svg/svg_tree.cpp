// The SVG element tree's memory (svg_parse.h): texts in large character
// blocks, attributes in one array, elements in one array laid out so that
// the children of each element lie side by side.
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "fileio/dxf/bigmem.h"
#include "fileio/readers/import_common.h"
#include "fileio/readers/svg/svg_parse.h"

namespace vm::svg {

namespace {

constexpr std::size_t kBlock = 4u << 20;

// Characters in blocks that never move.
class Chars {
public:
    std::string_view keep(std::string_view s) {
        if (s.empty()) return {};
        if (left_ < s.size()) {
            const std::size_t n = std::max(kBlock, s.size());
            blocks_.emplace_back(n);
            cur_ = blocks_.back().get();
            left_ = n;
        }
        std::memcpy(cur_, s.data(), s.size());
        const std::string_view out(cur_, s.size());
        cur_ += s.size();
        left_ -= s.size();
        return out;
    }

private:
    std::vector<dxf::BigBlock> blocks_;
    char* cur_ = nullptr;
    std::size_t left_ = 0;
};

// A vector of many elements whose large storage is asked to come in huge
// pages.
template <class T>
void reserve_huge(std::vector<T>& v, std::size_t n) {
    v.reserve(n);
    dxf::advise_huge(v.data(), n * sizeof(T));
}

}  // namespace

struct SvgTree::Store {
    Chars chars;
    std::vector<SvgAttr> attrs;
    std::vector<SvgNode> nodes;
};

SvgTree::SvgTree() : store_(std::make_unique<Store>()) { store_->nodes.emplace_back(); }
SvgTree::~SvgTree() = default;
SvgTree::SvgTree(SvgTree&&) noexcept = default;
SvgTree& SvgTree::operator=(SvgTree&&) noexcept = default;
const SvgNode& SvgTree::root() const { return store_->nodes.front(); }
std::size_t SvgTree::size() const { return store_->nodes.size(); }

struct SvgTreeBuilder::Work {
    // An element in document order, its family by positions in `tmp`.
    struct Tmp {
        std::string_view name, text;
        std::uint32_t attr_begin = 0, attr_count = 0;
        int first = -1, last = -1, next = -1;
    };
    SvgTree tree;
    std::vector<Tmp> tmp;
    std::vector<int> open;
    // The text of an element whose character data came in pieces with
    // children between them (the blank lines between a group's children).
    std::unordered_map<int, std::string> pieces;
};

SvgTreeBuilder::SvgTreeBuilder() : w_(std::make_unique<Work>()) {}
SvgTreeBuilder::~SvgTreeBuilder() = default;

void SvgTreeBuilder::expect_bytes(std::size_t bytes) {
    // About 70 bytes per element and 25 per attribute in drawings; room is
    // only address space until it is used.
    reserve_huge(w_->tmp, bytes / 32);
    reserve_huge(w_->tree.store_->attrs, bytes / 12);
}

void SvgTreeBuilder::open(std::string_view name) {
    Work& w = *w_;
    // Counted as the file is scanned: two million elements and their
    // attributes already take a gigabyte before the tree is walked.
    if (w.tmp.size() >= MAX_ELEMENTS) throw readers::ReaderError(std::string(TOO_MANY_ELEMENTS));
    const int at = static_cast<int>(w.tmp.size());
    Work::Tmp t;
    t.name = w.tree.store_->chars.keep(name);
    t.attr_begin = static_cast<std::uint32_t>(w.tree.store_->attrs.size());
    if (!w.open.empty()) {
        Work::Tmp& parent = w.tmp[static_cast<std::size_t>(w.open.back())];
        if (parent.last >= 0)
            w.tmp[static_cast<std::size_t>(parent.last)].next = at;
        else
            parent.first = at;
        parent.last = at;
    }
    w.tmp.push_back(t);
    w.open.push_back(at);
}

void SvgTreeBuilder::attr(std::string_view key, std::string_view value) {
    Work& w = *w_;
    if (w.open.empty()) return;
    SvgTree::Store& st = *w.tree.store_;
    st.attrs.push_back({st.chars.keep(key), st.chars.keep(value)});
    ++w.tmp[static_cast<std::size_t>(w.open.back())].attr_count;
}

void SvgTreeBuilder::text(std::string_view s) {
    Work& w = *w_;
    if (w.open.empty() || s.empty()) return;
    const int at = w.open.back();
    Work::Tmp& t = w.tmp[static_cast<std::size_t>(at)];
    if (t.text.empty() && !w.pieces.count(at)) {
        t.text = w.tree.store_->chars.keep(s);
        return;
    }
    std::string& all = w.pieces[at];
    if (all.empty()) all.assign(t.text);
    all.append(s);
}

void SvgTreeBuilder::close() {
    if (!w_->open.empty()) w_->open.pop_back();
}

std::size_t SvgTreeBuilder::depth() const { return w_->open.size(); }

SvgTree SvgTreeBuilder::finish() {
    Work& w = *w_;
    SvgTree::Store& st = *w.tree.store_;
    for (auto& [at, all] : w.pieces) w.tmp[static_cast<std::size_t>(at)].text = st.chars.keep(all);
    const std::size_t n = w.tmp.size();
    if (n == 0) return std::move(w.tree);
    // Breadth first: each element's children are given the next places in
    // a row, so that they can be a span.
    std::vector<int> order;  // positions in `tmp`, in the order of their places
    order.reserve(n);
    order.push_back(0);
    std::vector<std::size_t> first_place(n, 0);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Work::Tmp& t = w.tmp[static_cast<std::size_t>(order[k])];
        first_place[static_cast<std::size_t>(order[k])] = order.size();
        for (int c = t.first; c >= 0; c = w.tmp[static_cast<std::size_t>(c)].next) order.push_back(c);
    }
    st.nodes.clear();
    reserve_huge(st.nodes, n);
    st.nodes.resize(n);
    const SvgAttr* attrs = st.attrs.data();
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = static_cast<std::size_t>(order[k]);
        const Work::Tmp& t = w.tmp[i];
        std::size_t kids = 0;
        for (int c = t.first; c >= 0; c = w.tmp[static_cast<std::size_t>(c)].next) ++kids;
        SvgNode& node = st.nodes[k];
        node.name = t.name;
        node.attrs = std::span<const SvgAttr>(attrs + t.attr_begin, t.attr_count);
        node.text = t.text;
        node.children = std::span<const SvgNode>(st.nodes.data() + first_place[i], kids);
    }
    w.tmp.clear();
    w.open.clear();
    w.pieces.clear();
    return std::move(w.tree);
}

const std::string_view* SvgNode::attr(std::string_view key) const {
    for (const SvgAttr& a : attrs)
        if (a.key == key) return &a.value;
    return nullptr;
}

}  // namespace vm::svg
