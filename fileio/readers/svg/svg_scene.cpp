// The walk of an SVG document into its scene: style sheets and inherited
// styles, `use` references within their bounds, the basic shapes and paths
// in final coordinates, texts and images.
#include "fileio/readers/svg/svg_parse.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "core/geom/num.h"
#include "core/services/read_progress.h"
#include "fileio/readers/import_common.h"
#include "fileio/readers/svg/svg_syntax.h"

namespace vm::svg {

namespace {

using syntax::ends_with_lower;
using syntax::has_upper;
using syntax::is_space;
using syntax::kPi;
using syntax::lower;
using syntax::Sink;
using syntax::trim;

// Nested groups and `use` chains deeper than this draw nothing (the walk is
// recursive).
constexpr int kMaxWalkDepth = 1024;

double len(Pt v) { return std::hypot(v.x, v.y); }

// One rule of a <style> sheet with a simple selector.
struct Rule {
    // A rule applies when its non-empty parts all match the element, so an empty part puts no
    // condition on it.
    std::string tag, cls, id;  // empty: any
    // The sum of 1 for a type name, 10 for a class and 100 for an id: "rect.big" gives 11 and
    // "#logo" gives 100. Walker sorts by it.
    int specificity = 0;
    std::size_t order = 0;
    std::vector<std::pair<std::string, std::string>> decls;
};

// Appends the rules of one sheet to those already read. It works in two passes: comments are
// stripped into a copy first, so that a brace or comma inside a comment cannot split a rule, then
// the copy is cut at its braces. Text after the last complete pair of braces is dropped.
void parse_sheet(std::string_view css, std::vector<Rule>& rules) {
    std::string text;
    for (std::size_t i = 0; i < css.size(); ++i) {
        if (css.substr(i, 2) == "/*") {
            const std::size_t end = css.find("*/", i + 2);
            // An unclosed comment swallows the rest of the sheet; the rules before it are still
            // read.
            if (end == std::string_view::npos) break;
            // Stops on the closing slash, and the loop's own increment then steps past it.
            i = end + 1;
            continue;
        }
        text += css[i];
    }
    std::size_t from = 0;
    while (true) {
        const std::size_t open = text.find('{', from);
        if (open == std::string::npos) return;
        const std::size_t close = text.find('}', open);
        if (close == std::string::npos) return;
        // Parsed once for the whole selector list; the selectors that are kept get their own copy
        // below.
        const auto decls = parse_declarations(std::string_view(text).substr(open + 1, close - open - 1));
        std::string_view sels = std::string_view(text).substr(from, open - from);
        from = close + 1;
        if (trim(sels).starts_with('@')) continue;  // at-rules are not read
        std::size_t s0 = 0;
        // The last piece sets s0 to one past the size, which ends the loop. A trailing comma
        // leaves s0 equal to the size and gives one empty piece, skipped below.
        while (s0 <= sels.size()) {
            std::size_t comma = sels.find(',', s0);
            if (comma == std::string_view::npos) comma = sels.size();
            const std::string_view sel = trim(sels.substr(s0, comma - s0));
            s0 = comma + 1;
            // Combinators, pseudo-classes and attribute tests are beyond the simple matching in
            // walk, so such a selector is passed over alone: of "g > rect, .a" the ".a" is still
            // kept.
            if (sel.empty() || sel.find_first_of(" >+~:[") != std::string_view::npos) continue;
            Rule r;
            std::size_t i = 0;
            // Reads up to the next '.' or '#' and leaves i on it, which is what lets the loop
            // below take the character at i as the kind of the part that follows.
            auto word = [&]() {
                std::size_t j = i;
                while (j < sel.size() && sel[j] != '.' && sel[j] != '#') ++j;
                std::string w(sel.substr(i, j - i));
                i = j;
                return w;
            };
            if (sel[0] != '.' && sel[0] != '#') {
                r.tag = word();
                // A universal selector becomes an empty tag, which matches any element and adds
                // nothing to the specificity.
                if (r.tag == "*") r.tag.clear();
                else r.specificity += 1;
            }
            bool bad = false;
            while (i < sel.size()) {
                const char kind = sel[i++];
                std::string w = word();
                // A '.' or '#' with no name after it, as in "a..b", discards this selector, not
                // the others of the list.
                if (w.empty()) bad = true;
                if (kind == '.') r.cls = w, r.specificity += 10;
                else r.id = w, r.specificity += 100;
            }
            if (bad) continue;
            r.decls = decls;
            r.order = rules.size();
            rules.push_back(std::move(r));
        }
    }
}

// Searches the whole tree, definitions included, because a style element may stand anywhere and
// also applies to elements that come before it.
void collect_sheets(const SvgNode& n, std::vector<Rule>& rules, int depth) {
    if (depth > kMaxWalkDepth) return;
    if (n.name == "style") {
        std::string all(n.text);
        parse_sheet(all, rules);
    }
    for (const SvgNode& c : n.children) collect_sheets(c, rules, depth + 1);
}

// Maps ids to their elements. Elements inside defs and symbols are entered too, since those are
// the usual targets of `use`. When an id occurs twice, emplace keeps the first one in document
// order.
void collect_ids(const SvgNode& n, std::unordered_map<std::string_view, const SvgNode*>& ids, int depth) {
    if (depth > kMaxWalkDepth) return;
    if (const std::string_view* id = n.attr("id")) ids.emplace(*id, &n);  // views into the tree, which outlives the walk
    for (const SvgNode& c : n.children) collect_ids(c, ids, depth + 1);
}

// The inherited properties the reader uses.
struct Style {
    // Colours stay as text until an element is drawn, because currentColor has to be resolved with
    // the `color` in force at that element and not at the group that set the fill.
    std::string fill = "black", stroke = "none", color = "black";
    double fill_opacity = 1, stroke_opacity = 1;
    double font_size = 16;
    std::string anchor, family;
};

// walk returns at these names before looking at their children, so whole subtrees vanish. A shape
// inside defs can still be drawn by a `use`, because the walk then starts at the shape itself and
// never passes through defs.
constexpr std::string_view kNotDrawn[] = {"defs",     "clipPath", "mask",  "pattern", "marker",  "symbol",
                                          "linearGradient", "radialGradient", "style", "title",  "desc",
                                          "metadata", "filter",   "script", "foreignObject"};

// Holds what one pass over a document needs: the sorted rules, the id table, the colour memo and
// the counters that bound the work. The constructor reads the entire tree for rules and ids before
// walk starts, since both may be defined after the elements that use them. The tree and the
// callback must outlive the object, which keeps pointers and a reference to them.
class Walker {
public:
    Walker(const SvgNode& root, const std::function<void(SvgElement&)>& each) : each_(each) {
        collect_sheets(root, rules_, 0);
        // Ascending order, so that walk can apply matching rules one after another and let the
        // last one win. The sort has to be stable: rules of equal specificity must stay in sheet
        // order for the later one to override.
        std::stable_sort(rules_.begin(), rules_.end(),
                         [](const Rule& a, const Rule& b) { return a.specificity < b.specificity; });
        collect_ids(root, ids_, 0);
    }

    // Draws one element and its subtree, depth first. `parent` maps the coordinates around the
    // element to final ones, `inherited` is the style of its parent (or of the `use` that brought
    // it), and `text_parent` is the enclosing text, whose position a tspan may take over; it is
    // null elsewhere. Style is resolved first, then the transform, and then the tag decides
    // between a container, a reference and something to draw.
    void walk(const SvgNode& n, const Affine& parent, const Style& inherited, int depth, const SvgText* text_parent) {
        if (depth > kMaxWalkDepth) return;
        // Counts visits, not distinct elements, so a shape reached through three references counts
        // three times on top of its own place. Inside a `use` the message blames the references.
        if (++count_ > MAX_ELEMENTS)
            throw readers::ReaderError(std::string(use_depth_ > 0 ? TOO_MANY : TOO_MANY_ELEMENTS));
        // A stop request is looked for once in 4,096 visits.
        if ((count_ & 4095) == 0) read_progress::check();
        if (use_depth_ > 0 && ++use_count_ > MAX_USE_ELEMENTS) throw readers::ReaderError(std::string(TOO_MANY));
        for (std::string_view skip : kNotDrawn)
            if (n.name == skip) return;
        // The cascade is a matter of order: the copy of the inherited style is overwritten by
        // presentation attributes, then by sheet rules, then by the `style` attribute. With
        // fill="red", a rule saying blue and style="fill:green", the result is green.
        Style st = inherited;
        // Not part of Style because it is not inherited; returning at "none" already removes the
        // children.
        std::string display;
        // Sets one property from any of the three sources and ignores names the reader has no use
        // for. An opacity that does not parse leaves the earlier value in place.
        auto apply = [&](std::string_view name, std::string_view v) {
            if (name == "fill") st.fill = v;
            else if (name == "stroke") st.stroke = v;
            else if (name == "color") st.color = v;
            else if (name == "fill-opacity") st.fill_opacity = num::parse_finite(v).value_or(st.fill_opacity);
            else if (name == "stroke-opacity") st.stroke_opacity = num::parse_finite(v).value_or(st.stroke_opacity);
            else if (name == "font-size") {
                const std::string_view t = trim(v);
                if (t.ends_with('%')) {
                    if (const auto p = num::parse_finite(t.substr(0, t.size() - 1))) st.font_size *= *p / 100;
                } else if (const auto l = parse_length(t, inherited.font_size)) {
                    st.font_size = *l;
                }
            } else if (name == "text-anchor") st.anchor = v;
            else if (name == "font-family") st.family = v;
            else if (name == "display") display = lower(trim(v));
        };
        for (const auto& [k, v] : n.attrs) {
            // Lower-casing makes a new string, so it is done just for the names that need it; this
            // loop runs for the attributes of a large number of elements.
            if (has_upper(k))
                apply(lower(k), v);
            else
                apply(k, v);
        }
        const std::string_view* cls = n.attr("class");
        const std::string_view* id = n.attr("id");
        for (const Rule& r : rules_) {
            if (!r.tag.empty() && r.tag != n.name) continue;
            if (!r.id.empty() && (!id || *id != r.id)) continue;
            if (!r.cls.empty() && (!cls || !has_class(*cls, r.cls))) continue;
            for (const auto& [k, v] : r.decls) apply(k, v);
        }
        if (const std::string_view* s = n.attr("style"))
            for (const auto& [k, v] : parse_declarations(*s)) apply(k, v);
        // Checked after the whole cascade, since a later source may turn an earlier "none" back
        // into something visible.
        if (display == "none") return;

        // The element's own transform acts first and the parent's after it, hence its place on the
        // right. A malformed one leaves the parent's mapping as it is.
        Affine m = parent;
        if (const std::string_view* t = n.attr("transform"))
            if (const auto a = parse_transform(*t)) m = parent * *a;

        const std::string_view tag = n.name;
        if (tag == "g" || tag == "a" || tag == "switch" || tag == "svg") {
            Affine inner = m;
            // The x and y of a nested svg shift its content; those of the root are not used.
            if (tag == "svg" && depth > 0) inner = m * translate(len_attr(n, "x"), len_attr(n, "y"));
            // When a `use` led here, it has already put this element into path_ and will take it
            // out itself, so the group removes just what it inserted.
            const bool entered = path_.insert(&n).second;
            for (const SvgNode& c : n.children) walk(c, inner, st, depth + 1, nullptr);
            if (entered) path_.erase(&n);
            return;
        }
        if (tag == "use") {
            const std::string_view* href = n.attr("href");
            if (!href) href = n.attr("xlink:href");
            // References into other files are not followed, only "#id" within this document.
            if (!href || !href->starts_with('#')) return;
            const auto it = ids_.find(href->substr(1));
            if (it == ids_.end()) return;
            const SvgNode* target = it->second;
            // Drawing a target that is still being expanded would never end. Two `use` elements
            // that point at each other stop here too: the first expansion enters the second, that
            // one enters the first, and the third step finds its target already in path_.
            if (path_.count(target) || target == &n || use_depth_ >= MAX_USE_DEPTH) return;
            ++use_depth_;
            path_.insert(target);
            // The shift is applied before the transform of the `use` itself: x="5" with
            // transform="scale(2)" moves the content by 10.
            const Affine inner = m * translate(len_attr(n, "x"), len_attr(n, "y"));
            // Walking the symbol itself would return at once, as its name is in kNotDrawn, so its
            // children are walked in its place. In both branches the content inherits the style of
            // the `use`, not that of the place where it is defined.
            if (target->name == "symbol") {
                for (const SvgNode& c : target->children) walk(c, inner, st, depth + 1, nullptr);
            } else {
                walk(*target, inner, st, depth + 1, nullptr);
            }
            path_.erase(target);
            --use_depth_;
            return;
        }
        // The reference points at the one reused element, which the next call overwrites. Nothing
        // may be read from `e` after a child has been walked.
        SvgElement& e = fresh_element();
        e.tag = tag;
        // An unreadable `color` falls back to opaque black, while an unreadable stroke or fill
        // below counts as none.
        const Color current = colors_.get(st.color, Color{}).value_or(Color{false, 1.0, {0, 0, 0}});
        e.stroke = colors_.get(st.stroke, current).value_or(Color{});
        // The opacity multiplies the alpha of the colour itself: an alpha of 0.5 with
        // stroke-opacity 0.5 gives 0.25. Values outside 0 to 1 are clamped first.
        e.stroke.alpha *= std::clamp(st.stroke_opacity, 0.0, 1.0);
        e.fill = colors_.get(st.fill, current).value_or(Color{});
        e.fill.alpha *= std::clamp(st.fill_opacity, 0.0, 1.0);
        if (tag == "text" || tag == "tspan") {
            e.kind = SvgElement::Text;
            SvgText& t = e.text;
            t.text.assign(n.text);
            const auto xs = n.attr("x") ? parse_numbers(*n.attr("x"), 1) : std::vector<double>{};
            const auto ys = n.attr("y") ? parse_numbers(*n.attr("y"), 1) : std::vector<double>{};
            // Only the first number of a list counts. Without one, a tspan starts at the position
            // of the enclosing text, and a text outside any other starts at 0.
            t.x = !xs.empty() ? xs[0] : text_parent ? text_parent->x : 0;
            t.y = !ys.empty() ? ys[0] : text_parent ? text_parent->y : 0;
            t.ctm = m;
            t.font_size = st.font_size;
            t.anchor = st.anchor;
            t.font_family = st.family.empty() ? "sans-serif" : st.family;
            // A copy is needed because the callback may move the element away and the children
            // reuse its storage, while they still read this position.
            const SvgText here = t;
            each_(e);
            for (const SvgNode& c : n.children) walk(c, m, st, depth + 1, &here);
            return;
        }
        if (tag == "image") {
            e.kind = SvgElement::Image;
            each_(e);
            return;
        }
        // False covers two cases: an element that is no shape is handed out as Other so that the
        // caller can report it, and a known shape with nothing to draw is dropped silently.
        if (!shape(n, e)) {
            if (tag != "path" && tag != "rect" && tag != "circle" && tag != "ellipse" && tag != "line" &&
                tag != "polyline" && tag != "polygon") {
                e.kind = SvgElement::Other;
                each_(e);
            }
            return;  // a degenerate shape is left out
        }
        if (e.kind == SvgElement::Ellipse) {
            const Pt c = m.apply(e.centre);
            // Both axes are mapped before rx and ry are overwritten, since they are built from the
            // untransformed radii. With rx = 10 and ry = 5 under scale(2), the lengths become 20
            // and 10.
            const Pt ax = m.apply_vec({e.rx, 0}), ay = m.apply_vec({0, e.ry});
            e.centre = c;
            e.rx = len(ax);
            e.ry = len(ay);
            e.rotation = std::atan2(ax.y, ax.x);
        }
        // shape works in the element's own coordinates; this is the single place where its path
        // becomes final.
        transform_path(e.path, m);
        each_(e);
    }

private:
    // A reference, so the function has to stay alive for as long as the walk runs.
    const std::function<void(SvgElement&)>& each_;
    // The element handed out, made anew for each one but keeping the memory
    // of its path and strings (a large file has hundreds of thousands).
    SvgElement element_;

    // Resets the element to its defaults without giving up its buffers: they are moved out,
    // cleared and moved back around the assignment. If the callback moved the element away,
    // clear() brings the strings and the path back to a known empty state, and they simply
    // allocate again.
    SvgElement& fresh_element() {
        SvgElement& e = element_;
        std::vector<Segment> path = std::move(e.path);
        std::string tag = std::move(e.tag), text = std::move(e.text.text), anchor = std::move(e.text.anchor),
                    family = std::move(e.text.font_family);
        e = SvgElement{};
        path.clear();
        tag.clear();
        text.clear();
        anchor.clear();
        family.clear();
        e.path = std::move(path);
        e.tag = std::move(tag);
        e.text.text = std::move(text);
        e.text.anchor = std::move(anchor);
        e.text.font_family = std::move(family);
        return e;
    }
    // Colours already read, by their text: a drawing repeats a few colours
    // over and over. A text naming the current colour depends on it and is
    // read each time; the table is emptied when a file brings very many.
    struct ColorMemo {
        std::unordered_map<std::string, std::optional<Color>> known;
        std::optional<Color> get(const std::string& t, const Color& cur) {
            const std::string_view low = trim(t);
            // Equal length plus a matching end means the whole text is the keyword.
            if (low.size() == 12 && ends_with_lower(low, "currentcolor")) return parse_color(t, cur);
            if (const auto it = known.find(t); it != known.end()) return it->second;
            // Results are returned by value, so emptying the table cannot invalidate a colour
            // handed out earlier.
            if (known.size() >= 4096) known.clear();
            return known.emplace(t, parse_color(t, cur)).first->second;
        }
    };
    ColorMemo colors_;
    std::vector<Rule> rules_;
    std::unordered_map<std::string_view, const SvgNode*> ids_;
    // The elements on the way from the root to the one walked: a `use`
    // pointing at one of them would draw itself for ever.
    std::unordered_set<const SvgNode*> path_;
    // Number of `use` references being expanded now; above zero, visits also count towards
    // use_count_.
    int use_depth_ = 0;
    std::size_t count_ = 0;
    std::size_t use_count_ = 0;

    // Compares whole words of the list, so "big" is not found in "big-red".
    static bool has_class(std::string_view list, std::string_view c) {
        std::size_t i = 0;
        while (i < list.size()) {
            while (i < list.size() && is_space(list[i])) ++i;
            std::size_t j = i;
            while (j < list.size() && !is_space(list[j])) ++j;
            if (list.substr(i, j - i) == c) return true;
            i = j;
        }
        return false;
    }

    // Tells a radius that was given from one that was not, which the fallback value of len_attr
    // cannot do. A percentage or unreadable text counts as not given.
    static bool has_length(const SvgNode& n, std::string_view key) {
        const std::string_view* v = n.attr(key);
        return v && parse_length(*v).has_value();
    }

    static double len_attr(const SvgNode& n, std::string_view key, double fallback = 0) {
        const std::string_view* v = n.attr(key);
        return v ? parse_length(*v).value_or(fallback) : fallback;
    }

    // Fills e's path (and kind, centre and radii of an ellipse); false for a
    // degenerate shape or an element that is not one.
    static bool shape(const SvgNode& n, SvgElement& e) {
        e.path.clear();
        Sink k(e.path);
        const std::string_view tag = n.name;
        e.kind = SvgElement::Shape;
        if (tag == "path") {
            const std::string_view* d = n.attr("d");
            if (!d) return false;
            e.cut = syntax::parse_path_into(*d, e.path);
            // A lone move draws nothing, so at least one more segment is required.
            return e.path.size() > 1;
        }
        if (tag == "line") {
            k.move({len_attr(n, "x1"), len_attr(n, "y1")});
            k.line({len_attr(n, "x2"), len_attr(n, "y2")});
        } else if (tag == "polyline" || tag == "polygon") {
            const std::string_view* pts = n.attr("points");
            // One point more than the path may hold tells a cut from a whole list.
            const auto v = pts ? parse_numbers(*pts, 2 * (MAX_PATH_SEGMENTS + 2)) : std::vector<double>{};
            // Fewer than two points make no line.
            if (v.size() < 4) return false;
            k.move({v[0], v[1]});
            std::size_t i = 2;
            // Takes the numbers in pairs and drops an odd one at the end: "0,0 10,0 10" gives one
            // line to (10, 0).
            for (; i + 1 < v.size() && !k.full(); i += 2) k.line({v[i], v[i + 1]});
            if (tag == "polygon") k.close();
            // A complete pair left over means the loop stopped because the path was full; a single
            // leftover number does not count as a cut.
            e.cut = i + 1 < v.size();
        } else if (tag == "circle" || tag == "ellipse") {
            const double cx = len_attr(n, "cx"), cy = len_attr(n, "cy");
            double rx = 0, ry = 0;
            if (tag == "circle") {
                rx = ry = len_attr(n, "r");
            } else {
                // A radius not given (or "auto") takes the other one; a
                // negative one leaves the ellipse out.
                rx = len_attr(n, "rx", -1);
                ry = len_attr(n, "ry", -1);
                if (!has_length(n, "rx")) rx = ry;
                if (!has_length(n, "ry")) ry = rx;
                e.kind = SvgElement::Ellipse;
                e.centre = {cx, cy};
                e.rx = rx;
                e.ry = ry;
            }
            // Written as a negation so that NaN is refused as well. An ellipse with neither radius
            // given still has -1 for both and ends here.
            if (!(rx > 0) || !(ry > 0)) return false;
            // Maps the unit circle onto the ellipse: angle 0 lands on (cx + rx, cy) and a quarter
            // turn on (cx, cy + ry), which is downwards on the page.
            const Affine frame{rx, 0, 0, ry, cx, cy};
            k.move({cx + rx, cy});
            for (int q = 0; q < 4; ++q) k.arc_frame(frame, q * kPi / 2, kPi / 2);
            // The last arc ends at an angle of 2π, where rounding leaves a tiny offset; setting
            // the exact start point keeps the close from adding a minute segment.
            k.out.back().end = {cx + rx, cy};
            k.close();
        } else if (tag == "rect") {
            const double x = len_attr(n, "x"), y = len_attr(n, "y");
            const double w = len_attr(n, "width"), h = len_attr(n, "height");
            if (!(w > 0) || !(h > 0)) return false;
            double rx = has_length(n, "rx") ? len_attr(n, "rx") : -1;
            double ry = has_length(n, "ry") ? len_attr(n, "ry") : -1;
            // A corner radius that is missing takes the other one, and with both missing the clamp
            // turns -1 into 0. For a 10 by 4 rectangle with rx = 8 alone, both start at 8 and are
            // cut to 5 and 2.
            if (rx < 0) rx = ry;
            if (ry < 0) ry = rx;
            rx = std::clamp(rx, 0.0, w / 2);
            ry = std::clamp(ry, 0.0, h / 2);
            // If either radius is zero the corners are sharp, even when the other is positive.
            if (rx > 0 && ry > 0) {
                k.move({x + rx, y});
                k.line({x + w - rx, y});
                // The corner arcs start at the end of the side just drawn: here -π/2 is the top of
                // the corner's ellipse, and the quarter turn leads to its right-hand side, where
                // the next line begins.
                k.arc_frame({rx, 0, 0, ry, x + w - rx, y + ry}, -kPi / 2, kPi / 2);
                k.line({x + w, y + h - ry});
                k.arc_frame({rx, 0, 0, ry, x + w - rx, y + h - ry}, 0, kPi / 2);
                k.line({x + rx, y + h});
                k.arc_frame({rx, 0, 0, ry, x + rx, y + h - ry}, kPi / 2, kPi / 2);
                k.line({x, y + ry});
                k.arc_frame({rx, 0, 0, ry, x + rx, y + ry}, kPi, kPi / 2);
            } else {
                k.move({x, y});
                k.line({x + w, y});
                k.line({x + w, y + h});
                k.line({x, y + h});
            }
            k.close();
        } else {
            return false;
        }
        return true;
    }
};

}  // namespace

// Collects the elements by running the callback version. The callback moves them out of the
// walker's reused element, so their paths are not copied.
SvgScene build_scene(const SvgNode& root) {
    SvgScene scene;
    SvgScene head = build_scene(root, [&scene](SvgElement& e) { scene.elements.push_back(std::move(e)); });
    head.elements = std::move(scene.elements);
    return head;
}

SvgScene build_scene(const SvgNode& root, const std::function<void(SvgElement&)>& each) {
    SvgScene scene;
    if (const std::string_view* w = root.attr("width")) scene.width_text = std::string(*w);
    const std::string_view* wa = root.attr("width");
    const std::string_view* ha = root.attr("height");
    // Plain values and flags: the optionals' own values confuse the
    // compiler's uninitialised-use analysis here.
    const std::optional<double> wv = wa ? parse_length(*wa) : std::nullopt;
    const std::optional<double> hv = ha ? parse_length(*ha) : std::nullopt;
    const bool width = wv.has_value(), height = hv.has_value();
    const double w0 = wv.value_or(0.0), h0 = hv.value_or(0.0);
    std::optional<std::array<double, 4>> vb;
    if (const std::string_view* v = root.attr("viewBox")) {
        const auto n = parse_numbers(*v);
        // Exactly four numbers with a positive width and height; the divisions below rely on that.
        if (n.size() == 4 && n[2] > 0 && n[3] > 0) vb = std::array<double, 4>{n[0], n[1], n[2], n[3]};
    }
    if (vb) scene.viewbox_height = (*vb)[3];
    scene.height = height ? h0 : vb ? (*vb)[3] : 1000.0;

    Affine m;
    if (vb) {
        const auto [vx, vy, vw, vh] = *vb;
        // A missing side follows from the other through the viewBox proportions: width 200 with a
        // 100 by 50 viewBox gives H = 100. With both missing, the viewBox size itself is used and
        // the scale is 1.
        const double W = width ? w0 : height ? h0 * vw / vh : vw;
        const double H = height ? h0 : width ? w0 * vh / vw : vh;
        double sx = W / vw, sy = H / vh;
        const std::string par = lower(trim(root.attr("preserveAspectRatio") ? *root.attr("preserveAspectRatio") : ""));
        double ax = 0.5, ay = 0.5;
        if (!par.starts_with("none")) {
            // "slice" takes the larger scale, which fills the viewport and may overflow it;
            // otherwise the smaller one makes everything fit.
            const double s = par.find("slice") != std::string::npos ? std::max(sx, sy) : std::min(sx, sy);
            sx = sy = s;
            if (par.find("xmin") != std::string::npos) ax = 0;
            if (par.find("xmax") != std::string::npos) ax = 1;
            if (par.find("ymin") != std::string::npos) ay = 0;
            if (par.find("ymax") != std::string::npos) ay = 1;
        }
        // Scales first, then moves the viewBox origin to 0 and shares out the spare room by ax and
        // ay. A 100 by 50 viewBox at the origin in a 200 by 200 viewport has scale 2 and spare
        // height 100, so by default it is shifted down by 50.
        m = translate((W - vw * sx) * ax - vx * sx, (H - vh * sy) * ay - vy * sy) * scale(sx, sy);
    }
    Walker w(root, each);
    Style st;
    w.walk(root, m, st, 0, nullptr);
    return scene;
}

}  // namespace vm::svg
