/*
 * Answers queries on a loaded document: values by group code within a record, header variables,
 * and records by name or handle. Lookups by name or handle share an index that the first of them
 * builds and that holds pointers into the document's vectors. Code that changes those vectors has
 * to call invalidate_index() before the next lookup. The build writes index_ from a const method
 * without a lock, so it must be finished before several threads look things up.
 */
#include "fileio/dxf/document.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "core/geom/num.h"

namespace vm::dxf {

// ---------------------------------------------------------------- Record

Tags Record::xdata(std::string_view appid) const {
    Tags x = xdata();
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].code != 1001 || !iequals(x[i].str(), appid)) continue;
        // The group runs to the next 1001 or the end. For 1001 ACAD, 1000, 1070, 1001 OTHER, i is
        // 0 and j is 3, so the two tags between are returned without the name.
        std::size_t j = i + 1;
        while (j < x.size() && x[j].code != 1001) ++j;
        return x.subspan(i + 1, j - i - 1);
    }
    return {};
}

// Tells an application with an empty group from one that is absent; xdata(appid) returns an empty
// range for both.
bool Record::has_xdata(std::string_view appid) const {
    for (const Tag& t : xdata())
        if (t.code == 1001 && iequals(t.str(), appid)) return true;
    return false;
}

std::vector<std::string_view> Record::xdata_appids() const {
    std::vector<std::string_view> out;
    for (const Tag& t : xdata())
        if (t.code == 1001) out.push_back(t.str());
    return out;
}

const Tag* Record::find(int code) const {
    for (const Tag& t : body())
        if (t.code == code) return &t;
    return nullptr;
}

std::string_view Record::get_string(int code, std::string_view def) const {
    const Tag* t = find(code);
    // The default stands in only for a missing tag, not for one with an odd value.
    return t ? t->str() : def;
}

double Record::get_double(int code, double def) const {
    const Tag* t = find(code);
    return t ? t->as_double() : def;
}

std::int64_t Record::get_int(int code, std::int64_t def) const {
    const Tag* t = find(code);
    return t ? t->as_int() : def;
}

// Reads y from code + 10 and z from code + 20. The loop does not stop at the first match, so with
// repeated codes the last value of each coordinate wins: 10 1, 20 2, 10 5 gives x 5 and y 2.
// Without an x tag the default is returned, even if y or z is there.
Vec3 Record::get_point(int code, Vec3 def) const {
    Vec3 p;
    bool any = false;
    for (const Tag& t : body()) {
        if (t.code == code) {
            p.x = t.as_double();
            any = true;
        } else if (t.code == code + 10) p.y = t.as_double();
        else if (t.code == code + 20) p.z = t.as_double();
    }
    return any ? p : def;
}

// The pointers refer to elements of children and become invalid when that vector changes.
std::vector<const Entity*> Entity::attribs() const {
    std::vector<const Entity*> out;
    for (const Entity& c : children)
        if (c.kind == EntityType::Attrib) out.push_back(&c);
    return out;
}

bool Block::is_model_space() const { return iequals(name, "*Model_Space") || iequals(name, "$MODEL_SPACE"); }

bool Block::is_paper_space() const {
    // Compares only the first 12 characters, so numbered layouts such as "*Paper_Space0" count
    // too.
    return (name.size() >= 12 && iequals(name.substr(0, 12), "*Paper_Space")) ||
           (name.size() >= 12 && iequals(name.substr(0, 12), "$PAPER_SPACE"));
}

// An exact match anywhere beats one that differs in case: with "Abc" before "ABC", looking for
// "ABC" finds the second. 0 means not found.
std::uint64_t DictionaryData::find(std::string_view name) const {
    for (const auto& e : entries)
        if (e.name == name) return e.handle;
    for (const auto& e : entries)
        if (iequals(e.name, name)) return e.handle;
    return 0;
}

// ---------------------------------------------------------------- Header

double HeaderVar::real(double def) const { return tags.empty() ? def : tags.front().as_double(); }

std::int64_t HeaderVar::integer(std::int64_t def) const { return tags.empty() ? def : tags.front().as_int(); }

std::string_view HeaderVar::string(std::string_view def) const { return tags.empty() ? def : tags.front().str(); }

Vec3 HeaderVar::point(Vec3 def) const {
    if (tags.empty()) return def;
    Vec3 p;
    // The first tag's code is taken as x, so a variable starting with 10 reads y from 20 and z
    // from 30.
    const int base = tags.front().code;
    for (const Tag& t : tags) {
        if (t.code == base) p.x = t.as_double();
        else if (t.code == base + 10) p.y = t.as_double();
        else if (t.code == base + 20) p.z = t.as_double();
    }
    return p;
}

const HeaderVar* Header::find(std::string_view name) const {
    for (const auto& v : vars)
        if (iequals(v.name, name)) return &v;
    return nullptr;
}

std::optional<double> Header::real(std::string_view name) const {
    const auto* v = find(name);
    // A variable without tags counts as missing, so the caller never gets the built-in default of
    // HeaderVar.
    if (!v || v->tags.empty()) return std::nullopt;
    return v->real();
}

std::optional<std::int64_t> Header::integer(std::string_view name) const {
    const auto* v = find(name);
    if (!v || v->tags.empty()) return std::nullopt;
    return v->integer();
}

std::optional<std::string_view> Header::string(std::string_view name) const {
    const auto* v = find(name);
    if (!v || v->tags.empty()) return std::nullopt;
    return v->string();
}

std::optional<std::string_view> Header::custom_property(std::string_view tag) const {
    for (const auto& c : custom)
        if (c.tag == tag) return c.value;
    return std::nullopt;
}

// ---------------------------------------------------------------- Document

namespace {

template <class T>
using NameMap = std::unordered_map<std::string_view, const T*, NameHash, NameEq>;

// Keys and values both refer to the elements of v, so the map is good only while v is neither
// resized nor renamed.
template <class T>
void index_names(NameMap<T>& m, const std::vector<T>& v) {
    m.reserve(v.size());
    for (const auto& x : v) m.emplace(x.name, &x);  // the first of equal names wins
}

}  // namespace

// handles covers records of all kinds; entities and objects repeat part of it so that typed
// pointers come back without a cast.
struct Document::Index {
    NameMap<Layer> layers;
    NameMap<Linetype> linetypes;
    NameMap<TextStyle> styles;
    NameMap<DimStyle> dimstyles;
    NameMap<AppId> appids;
    NameMap<BlockRecord> block_records;
    NameMap<Block> blocks;
    std::unordered_map<std::uint64_t, const Record*> handles;
    std::unordered_map<std::uint64_t, const Entity*> entities;
    std::unordered_map<std::uint64_t, const Object*> objects;
};

// The arena is held by pointer, so its address survives a move of the document.
Document::Document() : arena_(std::make_unique<Arena>()) {}
Document::~Document() = default;
// Moving a vector keeps its elements in place, so an index that is already built stays usable in
// the new document. These members are defaulted here, where Index is a complete type.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

void Document::invalidate_index() { index_.reset(); }

// "AC1021" gives 1021. A missing, short or unreadable version counts as 1009.
int Document::version_number() const {
    if (version.size() >= 6 && (version[0] == 'A' || version[0] == 'a') && (version[1] == 'C' || version[1] == 'c')) {
        if (auto v = num::parse_int(version.substr(2))) return static_cast<int>(*v);
    }
    return 1009;
}

const Document::Index& Document::index() const {
    if (index_) return *index_;
    auto ix = std::make_unique<Index>();
    index_names(ix->layers, layers);
    index_names(ix->linetypes, linetypes);
    index_names(ix->styles, styles);
    index_names(ix->dimstyles, dimstyles);
    index_names(ix->appids, appids);
    index_names(ix->block_records, block_records);
    index_names(ix->blocks, blocks);
    auto add = [&](const Record& r) {
        // Handle 0 stands for no handle and is left out. emplace keeps the first record of a
        // duplicated handle, so the order of the loops below decides which one record() returns:
        // generic table entries come before the typed layers and styles.
        if (r.handle) ix->handles.emplace(r.handle, &r);
    };
    // Descends into children, so nested entities such as attributes can be found by handle too.
    std::function<void(const Entity&)> add_entity = [&](const Entity& e) {
        add(e);
        if (e.handle) ix->entities.emplace(e.handle, &e);
        for (const Entity& c : e.children) add_entity(c);
    };
    for (const auto& t : tables) add(t.head);
    for (const auto& t : tables)
        for (const auto& e : t.entries) add(e);
    for (const auto& x : layers) add(x);
    for (const auto& x : linetypes) add(x);
    for (const auto& x : styles) add(x);
    for (const auto& x : dimstyles) add(x);
    for (const auto& x : appids) add(x);
    for (const auto& x : block_records) add(x);
    for (const auto& x : vports) add(x);
    for (const auto& b : blocks) {
        add(b);
        add(b.end);
        for (const auto& e : b.entities) add_entity(e);
    }
    for (const auto& e : entities) add_entity(e);
    for (const auto& o : objects) {
        add(o);
        if (o.handle) ix->objects.emplace(o.handle, &o);
    }
    // Stored only once complete; an exception during the build leaves index_ empty, and the next
    // lookup starts over.
    index_ = std::move(ix);
    return *index_;
}

namespace {
template <class T>
const T* lookup(const NameMap<T>& m, std::string_view name) {
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second;
}
}  // namespace

const Layer* Document::layer(std::string_view name) const { return lookup(index().layers, name); }
const Linetype* Document::linetype(std::string_view name) const { return lookup(index().linetypes, name); }
const TextStyle* Document::style(std::string_view name) const { return lookup(index().styles, name); }
const DimStyle* Document::dimstyle(std::string_view name) const { return lookup(index().dimstyles, name); }
const AppId* Document::appid(std::string_view name) const { return lookup(index().appids, name); }
const BlockRecord* Document::block_record(std::string_view name) const { return lookup(index().block_records, name); }
const Block* Document::block(std::string_view name) const { return lookup(index().blocks, name); }

const Record* Document::record(std::uint64_t handle) const {
    auto& m = index().handles;
    auto it = m.find(handle);
    return it == m.end() ? nullptr : it->second;
}

// Null also for a handle that belongs to something else, such as a layer; record() finds those.
const Entity* Document::entity(std::uint64_t handle) const {
    auto& m = index().entities;
    auto it = m.find(handle);
    return it == m.end() ? nullptr : it->second;
}

const Object* Document::object(std::uint64_t handle) const {
    auto& m = index().objects;
    auto it = m.find(handle);
    return it == m.end() ? nullptr : it->second;
}

// Takes the first dictionary in the order of objects as the root.
const Object* Document::root_dictionary() const {
    for (const auto& o : objects)
        if (o.kind == ObjectType::Dictionary) return &o;
    return nullptr;
}

const Object* Document::named_object(std::string_view name) const {
    const Object* root = root_dictionary();
    if (!root) return nullptr;
    const auto* d = root->as<DictionaryData>();
    // 0 covers both a root without dictionary data and an unknown name. The handle may still lead
    // to no object, which gives null as well.
    const std::uint64_t h = d ? d->find(name) : 0;
    return h ? object(h) : nullptr;
}

// Counts levels of inserts below a block: with A inserting B and B inserting C, C is 0, B is 1 and
// A is 2. A result of max_block_nesting + 1 means the limit is exceeded or a cycle was met. An
// unknown block gives 0.
int Document::block_nesting(std::string_view name) const {
    const int cap = limits_.max_block_nesting + 1;
    // Depth-first over the block references with an explicit stack, so that
    // neither a deep chain nor a cycle can exhaust the call stack.
    std::unordered_map<const Block*, int> depth;  // -1 while being visited
    struct Frame {
        // next is the entity to resume at once a child is finished, best the deepest level found
        // so far.
        const Block* block;
        std::size_t next = 0;
        int best = 0;
    };
    const Block* start = block(name);
    if (!start) return 0;
    std::vector<Frame> stack{{start}};
    depth[start] = -1;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (static_cast<int>(stack.size()) > cap) return cap;
        if (f.next < f.block->entities.size()) {
            const Entity& e = f.block->entities[f.next++];
            const auto* ins = e.as<InsertData>();
            if (!ins) continue;
            const Block* child = block(ins->name);
            if (!child) {
                // An insert of a block that does not exist still counts as one level.
                f.best = std::max(f.best, 1);
                continue;
            }
            auto it = depth.find(child);
            // A finished block is not walked again, so one that is inserted many times costs a
            // single walk.
            if (it != depth.end()) {
                if (it->second < 0) return cap;  // a cycle
                f.best = std::max(f.best, std::min(cap, it->second + 1));
                continue;
            }
            depth[child] = -1;
            // May reallocate the stack and leave f dangling, so the loop starts over straight
            // away.
            stack.push_back({child});
            continue;
        }
        // Copied out first, because f refers to the frame that pop_back() removes. The parent then
        // gets one level more than this block.
        const int d = f.best;
        depth[f.block] = d;
        stack.pop_back();
        if (!stack.empty()) stack.back().best = std::max(stack.back().best, std::min(cap, d + 1));
    }
    return std::min(cap, depth[start]);
}

}  // namespace vm::dxf
