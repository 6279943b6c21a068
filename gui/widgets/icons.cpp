/*
 * Turns named SVG drawings into icons that are rendered at the size asked for. The base drawings
 * are merged with those of NEW into one table; body looks a name up there, svg_bytes puts the
 * colours of a mode into the placeholders, and SvgIconEngine renders the result. On top of that,
 * icon and icon_on keep one icon per name, and name_of leads from an icon made by icon back to its
 * name. The tables and caches are built at first use and live until the program ends.
 */
#include "gui/widgets/icons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QtGlobal>

#include <algorithm>
#include <map>

#include "gui/widgets/icon_svg.h"

namespace vm::icons {

using namespace svg;

namespace {

// The program's own drawings; those of CAD commands are replaced by NEW.
Table make_base() {
    // Broken versions of the two line styles, and a main line of width 1.1 instead of 1.5 for fine
    // details.
    const std::string MD = dash(M), AD = dash(A), M1 = line("MAIN", 1.1);
    // Coordinates are meant for the 24 × 24 view box that svg_bytes declares, and colours appear
    // only as MAIN or ACC. A name should stand here once, because make_svg replaces the first
    // match and body finds the first. The "select" entry must stay, as body falls back to it.
    return {
        {"select", p("M6 3V19L10 15.2L13 21.5L15.6 20.3L12.7 14H18.2Z", M)},
        {"point", p("M12 5V9M12 15V19M5 12H9M15 12H19", M) + c(12, 12, 2, AF)},
        {"line", p("M5 19L19 5", M) + c(5, 19, 1.6, AF) + c(19, 5, 1.6, AF)},
        {"polyline", p("M4 18L9 8L14 15L20 5", M) + c(9, 8, 1.4, AF) + c(14, 15, 1.4, AF)},
        {"rect", r(4, 6, 16, 12, M) + c(4, 6, 1.5, AF) + c(20, 18, 1.5, AF)},
        {"polygon", p("M12 3L20.5 9.2L17.3 19H6.7L3.5 9.2Z", M) + c(12, 12, 1.4, AF)},
        {"circle", c(12, 12, 8, M) + p("M12 12L17.7 6.3", A) + c(12, 12, 1.5, AF)},
        {"circle2p", c(12, 12, 8, M) + p("M4 12H20", A) + c(4, 12, 1.6, AF) + c(20, 12, 1.6, AF)},
        {"circle3p", c(12, 12, 8, M) + c(4.5, 15, 1.6, AF) + c(15, 4.6, 1.6, AF) + c(18, 17.6, 1.6, AF)},
        {"arc", p("M4 18A9 9 0 0 1 20 18", M) + c(4, 18, 1.6, AF) + c(20, 18, 1.6, AF)},
        {"arc_c", p("M4 16A8 8 0 0 1 20 16", M) + c(12, 16, 1.6, AF) + p("M12 16L17.6 10.3", dash(A))},
        {"ellipse", e(12, 12, 9, 5.5, M) + c(12, 12, 1.4, AF)},
        {"square", r(5, 5, 14, 14, M) + p("M5 5L19 19", dash(A))},
        {"rect_r", r(4, 6, 16, 12, M, 3.5) + p("M4 9.5A3.5 3.5 0 0 1 7.5 6", A)},
        {"arc_ser", p("M3 16A5 5 0 0 1 12 13A5 5 0 0 0 21 9", M) + c(12, 13, 1.5, AF)},
        {"slot", r(3, 8, 18, 8, M, 4) + c(7, 12, 1.3, AF) + c(17, 12, 1.3, AF)},
        {"slot_arc", p("M4 19A13 13 0 0 1 19 4M9 19A8 8 0 0 1 19 9", M)},
        {"donut", c(12, 12, 8.5, M) + c(12, 12, 4, A)},
        {"star", p("M12 3L14.6 9.2L21 9.6L16 13.8L17.6 20.5L12 16.8L6.4 20.5L8 13.8L3 9.6L9.4 9.2Z", M)},
        {"tangent", c(10, 14, 6, M) + p("M3 8.5L21 3", A)},
        {"circle_ttr", p("M3 4V20M21 4V20", M) + c(12, 12, 6, A)},
        {"centermark", c(12, 12, 7, M) + p("M12 3V8M12 16V21M3 12H8M16 12H21", A)},
        {"centerline", p("M4 6H20M4 18H20", M) + p("M3 12H21", dash(A))},
        {"break", p("M3 12H9M15 12H21", M) + p("M9 8L11 16M13 8L15 16", A)},
        {"divide", p("M3 12H21", M) + c(7.5, 12, 1.5, AF) + c(12, 12, 1.5, AF) + c(16.5, 12, 1.5, AF)},
        {"measure", p("M3 14H21M6 11V14M12 11V14M18 11V14", M) + c(12, 8, 1.4, AF)},
        {"text", p("M5 5H19M12 5V20M9 20H15", M)},
        {"text_laser", p("M5 5H19M12 5V20", M) + p("M16 13L21 18", A)},
        {"move", p("M12 3V21M3 12H21", M) + p("M9 6L12 3L15 6M9 18L12 21L15 18", A)},
        {"copy", r(4, 4, 11, 11, M) + r(9, 9, 11, 11, A)},
        {"rotate", p("M19 12A7 7 0 1 1 15 5.6", M) + p("M13.5 2.5L16 5.8L12.6 7.5", A)},
        {"mirror", p("M12 3V21", dash(M)) + p("M9 6L3 18H9Z", M) + p("M15 6L21 18H15Z", A)},
        {"stretch", r(4, 8, 8, 8, M) + p("M12 8H20V16H12", dash(A)) + p("M16 12H21", A)},
        {"calc", r(5, 2.5, 14, 19, M, 2) + r(7.5, 5, 9, 4, A) + c(8.8, 13, 1.1, MF) + c(12, 13, 1.1, MF) +
                     c(15.2, 13, 1.1, MF) + c(8.8, 17, 1.1, MF) + c(12, 17, 1.1, MF) + c(15.2, 17, 1.1, AF)},
        {"pin", p("M9 3H15M10 3V9L7 13H17L14 9V3", M) + p("M12 13V21", A)},
        {"pin_off", p("M9 3H15M10 3V9L7 13H17L14 9V3", MD) + p("M12 13V21", M) + p("M4 4L20 20", A)},
        {"scale", r(3, 11, 10, 10, M) + r(3, 3, 18, 18, dash(A)) + p("M13 11L19 5", A)},
        {"array", r(3, 3, 6, 6, M) + r(15, 3, 6, 6, A) + r(3, 15, 6, 6, A) + r(15, 15, 6, 6, A)},
        {"erase", p("M4 20H20M7 16L15 6L20 10.5L13.5 18.5H9.5Z", M) + p("M11 10L16 14.5", A)},
        {"trim", p("M15 3L9 21", M) + p("M3 12H12.5", M) + p("M12.5 12H21", dash(A))},
        {"extend", p("M19 3V21", M) + p("M3 12H11", M) + p("M11 12H19", A)},
        {"offset", p("M4 18C8 8 16 8 20 18", M) + p("M4 12C8 3 16 3 20 12", A)},
        {"fillet", p("M4 20V12M12 4H20", M) + p("M4 12A8 8 0 0 1 12 4", A)},
        {"chamfer", p("M4 20V11M13 4H20", M) + p("M4 11L13 4", A)},
        {"dim_linear", p("M5 6V20M19 6V20", M) + p("M5 10H19", A)},
        {"dim_aligned", p("M4 16L16 4", M) + p("M7 19L19 7", A)},
        {"dim_diameter", c(12, 12, 8, M) + p("M6.3 17.7L17.7 6.3", A)},
        {"dim_radius", c(12, 12, 8, M) + p("M12 12L19 8", A)},
        {"dim_continue", p("M3 6V20M11 6V20M19 6V20", M) + p("M3 11H11M11 11H19", A) + head(11, 11, 0, AF, 2.6, 1.4) +
                             head(19, 11, 0, AF, 2.6, 1.4)},
        {"dim_baseline", p("M3 4V20M11 8V20M19 8V20", M) + p("M3 11H11M3 15.5H19", A) + head(11, 11, 0, AF, 2.6, 1.4) +
                             head(19, 15.5, 0, AF, 2.6, 1.4)},
        {"dim_angular", p("M4 20H20M4 20L15 6", M) + p("M13 20A9 9 0 0 0 9.5 13", A)},
        {"dim_leader", p("M4 20L12 10H20", M) + c(4, 20, 1.6, AF)},
        {"join", p("M3 16L9 8M15 8L21 16", M) + p("M9 8H15", A)},
        {"merge", r(3, 6, 10, 10, M) + r(11, 8, 10, 10, A)},
        {"overkill", p("M3 9H21", M) + p("M3 15H21", dash(A))},
        {"explode", r(6, 6, 12, 12, dash(M)) + p("M3 3L7 7M21 3L17 7M3 21L7 17M21 21L17 17", A)},
        {"fill", p("M4 8L12 3L20 8L12 13Z", M) + p("M5 12L12 16.4L19 12M5 16L12 20.4L19 16", A) +
                     p("M8 8L12 5.6L16 8L12 10.4Z", AF)},
        {"hatch", r(4, 4, 16, 16, M) + p("M4 10L10 4M4 16L16 4M8 20L20 8M14 20L20 14", A)},
        {"check", c(12, 12, 9, M) + p("M7.5 12.5L10.5 15.5L16.5 8.5", A)},
        {"parts_detect", r(3, 3, 18, 18, dash(M)) + p("M7 16V8H17V16Z", A) + c(12, 12, 1.8, AF)},
        {"parts_layout", r(3, 4, 8, 8, M) + r(13, 4, 8, 8, M) + r(3, 14, 8, 6, A) + r(13, 14, 8, 6, A)},
        {"dim_auto", r(4, 10, 16, 10, M) + p("M4 5H20", A) + head(4, 5, 180, AF, 2.6, 1.4) +
                         head(20, 5, 0, AF, 2.6, 1.4) + p("M4 3V7M20 3V7", M1)},
        {"part_new", r(3, 7, 13, 13, M, 2) + p("M19 2V10M15 6H23", A)},
        {"new", p("M6 3H14L19 8V21H6Z", M) + p("M14 3V8H19", M) + p("M12.5 11V18M9 14.5H16", A)},
        {"image", r(3, 5, 18, 14, M, 1.5) + p("M5 17L10 11L14 15L16 13L19 17", A) + c(16, 9, 1.6, AF)},
        {"ul_cal", r(3, 5, 18, 14, M, 1.5) + p("M7 15H17", A) + p("M7 13V17M17 13V17", A) + c(8, 9, 1.4, AF)},
        {"ul_move", r(3, 5, 13, 11, M, 1.5) + p("M13 13H22M17.5 8.5V17.5", A) + head(22, 13, 0, AF, 2.4, 1.4) +
                        head(17.5, 17.5, 90, AF, 2.4, 1.4)},
        {"open", p("M3 19V5H9L11 7H19V10", M) + p("M3 19L6.5 10H22L18.5 19Z", A)},
        {"save", p("M4 4H17L20 7V20H4Z", M) + r(7.5, 4, 8, 5, M) + r(7, 13, 10, 7, A)},
        {"pdf", p("M6 3H14L19 8V21H6Z", M) + p("M14 3V8H19", M) + r(3, 12, 13, 6, AF, 1)},
        {"print", p("M7 9V3H17V9M7 17H4V9H20V17H17", M) + r(7, 14, 10, 7, A) + c(17, 12, 1, AF)},
        {"export_dxf", p("M6 3H14L19 8V21H6Z", M) + p("M14 3V8H19", M) + p("M9 15H17M14 12L17 15L14 18", A)},
        {"undo", p("M9 6L4 11L9 16", A) + p("M4 11H14A5 5 0 0 1 14 21H10", M)},
        {"redo", p("M15 6L20 11L15 16", A) + p("M20 11H10A5 5 0 0 0 10 21H14", M)},
        {"fit", p("M3 8V3H8M16 3H21V8M21 16V21H16M8 21H3V16", M) + r(8, 8, 8, 8, A)},
        {"library", p("M4 4V20M8 4V20", M) + p("M12 5L15.5 4L19.5 19.5L16 20.5Z", M) + p("M3 20.5H21", A)},
        {"insert", r(3, 3, 12, 12, dash(M)) + r(9, 9, 12, 12, M) + p("M15 15L19 19", A) + head(10, 10, 225, AF, 3, 2)},
        {"folder", p("M3 19V5H9L11 7H21V19Z", M) + p("M3 10H21", A)},
        {"lock", r(5, 11, 14, 10, M, 1.5) + p("M8 11V7.5A4 4 0 0 1 16 7.5V11", A) + c(12, 16, 1.5, AF)},
        {"unlock", r(5, 11, 14, 10, M, 1.5) + p("M8 11V7.5A4 4 0 0 1 16 7.5V6", M) + c(12, 16, 1.5, AF)},
        {"folder_new", p("M3 19V5H9L11 7H14M21 12V19H3", M) + p("M19 2V10M15 6H23", A)},
        {"refresh", p("M19.5 9A8 8 0 1 0 20 13.5", M) + p("M20.5 3.5V9.5H14.5", A)},
        {"add_lib", p("M4 4V20M8 4V20", M) + p("M11 20H13M3 20.5H9", M) + p("M17 9V19M12 14H22", A)},
        {"layers", p("M12 3L21 8L12 13L3 8Z", M) + p("M3 12L12 17L21 12", A) + p("M3 16L12 21L21 16", M)},
        {"props", p("M4 6H20M4 12H20M4 18H20", M) + c(8, 6, 2, AF) + c(15, 12, 2, AF) + c(10, 18, 2, AF)},
        {"parts", r(3, 3, 8, 8, M) + r(13, 3, 8, 8, M) + r(3, 13, 8, 8, M) + c(17, 17, 4, A)},
        {"nav_back", p("M20 12H4", M) + p("M10 6L4 12L10 18", A)},
        {"nav_up", p("M12 20V4", M) + p("M6 10L12 4L18 10", A)},
        {"recent", c(12, 12, 9, M) + p("M12 7V12L15.5 14.5", A)},
        {"drive", r(3, 7, 18, 10, M, 2) + p("M6 13H12", M) + c(17, 12, 1.5, AF)},
        {"desktop", r(3, 4, 18, 12, M, 1.5) + p("M8 20H16M12 16V20", M) + p("M6 13L10 9L13 12L18 7", A)},
        {"documents", p("M5 2H13L17 6V18H5Z", M) + p("M8 18V22H20V9L17 6", A) + p("M8 9H14M8 13H14", M1)},
        {"download", p("M12 3V15", M) + p("M7 10L12 15L17 10", A) + p("M4 17V21H20V17", M)},
        {"view_tiles", r(3, 3, 7.5, 7.5, M, 1) + r(13.5, 3, 7.5, 7.5, M, 1) + r(3, 13.5, 7.5, 7.5, M, 1) +
                           r(13.5, 13.5, 7.5, 7.5, A, 1)},
        {"view_list", p("M9 6H21M9 12H21M9 18H21", M) + c(4.5, 6, 1.5, AF) + c(4.5, 12, 1.5, AF) + c(4.5, 18, 1.5, AF)},
        {"search", c(10, 10, 6.5, M) + p("M15 15L21 21", A)},
        {"file", p("M6 3H14L19 8V21H6Z", M) + p("M14 3V8H19", A)},
        {"feedback", p("M6 4H18A3 3 0 0 1 21 7V13A3 3 0 0 1 18 16H12L7 20V16H6A3 3 0 0 1 3 13V7A3 3 0 0 1 6 4Z", M) +
                         c(8, 10, 1.3, AF) + c(12, 10, 1.3, AF) + c(16, 10, 1.3, AF)},
    };
}

Table make_svg() {
    // This is a copy, so BASE keeps the drawings as they were before the merge.
    Table t = BASE();
    for (const auto& [name, drawing] : NEW()) {
        // A name already in the table keeps its place and gets the new drawing, while an unknown
        // name goes to the end, so the order of the base table survives.
        auto it = std::find_if(t.begin(), t.end(), [&](const auto& e) { return e.first == name; });
        if (it != t.end())
            it->second = drawing;
        else
            t.emplace_back(name, drawing);
    }
    return t;
}

const ModeColors& colors_of(std::string_view key) {
    for (const ModeColors& m : COLORS)
        if (m.key == key) return m;
    // An unknown mode gets the colours of the first entry, so COLORS must not be empty and its
    // first entry must suit as the default.
    return COLORS[0];
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    // The search goes on after the inserted text, so a replacement containing the searched text is
    // not replaced again: a colour of 7 characters put in at position 14 resumes the search at 21.
    // `from` must not be empty, since an empty text is found at every position and the loop would
    // not end.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// Process-wide caches of the GUI thread: icons by name, "on:" icons, and
// the cache key of each named icon back to its name.
std::map<std::string, QIcon, std::less<>>& icon_cache() {
    // The transparent comparison lets find take a string_view without building a string first.
    static std::map<std::string, QIcon, std::less<>> m;
    return m;
}
std::map<qint64, std::string>& names() {
    // Entries stay for the whole run, as do the cached icons whose keys they hold.
    static std::map<qint64, std::string> m;
    return m;
}

}  // namespace

const Table& BASE() {
    static const Table t = make_base();
    return t;
}

const Table& SVG() {
    static const Table t = make_svg();
    return t;
}

const std::string& body(std::string_view name) {
    // Copied from the merged table on the first call and not changed afterwards, so the returned
    // reference stays valid. Should a name occur twice, the map keeps the first.
    static const std::map<std::string, std::string, std::less<>> by_name(SVG().begin(), SVG().end());
    auto it = by_name.find(name);
    // An unknown name shows the select drawing rather than nothing; without a "select" entry, at
    // would throw.
    return it != by_name.end() ? it->second : by_name.at("select");
}

QByteArray svg_bytes(std::string_view name, std::string_view mode) {
    const ModeColors& col = colors_of(mode);
    // Works on a copy, because the shared drawing must keep its placeholders for the other modes.
    std::string b = body(name);
    // MAIN is replaced first and ACC is then searched in the result, so the main colour's text
    // must not contain the letters ACC, which a hex colour in upper case could.
    replace_all(b, "MAIN", col.main);
    replace_all(b, "ACC", col.acc);
    const std::string doc = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">" + b + "</svg>";
    // The byte array takes its own copy of the text, as `doc` ends with this function.
    return QByteArray(doc.data(), qsizetype(doc.size()));
}

QIcon icon(std::string_view name) {
    auto it = icon_cache().find(name);
    if (it != icon_cache().end()) return it->second;
    // The icon takes ownership of the engine. No drawing is parsed yet; that happens when the icon
    // is painted.
    QIcon ic(new SvgIconEngine(std::string(name)));
    // Copies of a QIcon share its cache key, so name_of also knows an icon that was passed on by
    // value. An unknown name is recorded as asked for, although the select drawing is shown.
    names()[ic.cacheKey()] = std::string(name);
    return icon_cache().emplace(std::string(name), ic).first->second;
}

QIcon icon_on(std::string_view name) {
    // The prefix lets both looks share one cache: "line" and "on:line" are separate entries.
    const std::string key = "on:" + std::string(name);
    auto it = icon_cache().find(key);
    if (it != icon_cache().end()) return it->second;
    // The cache key is not entered in names, so name_of gives nothing for these icons.
    return icon_cache().emplace(key, QIcon(new SvgIconEngine(std::string(name), "on"))).first->second;
}

std::optional<std::string> name_of(const QIcon& ic) {
    // Altering an icon, for instance by adding a pixmap, changes its key, and its name is then no
    // longer found.
    auto it = names().find(ic.cacheKey());
    if (it == names().end()) return std::nullopt;
    return it->second;
}

SvgIconEngine::SvgIconEngine(std::string name, std::optional<std::string> force)
    : name_(std::move(name)), force_(std::move(force)) {}

std::string SvgIconEngine::mode_key(QIcon::Mode mode) const {
    // Disabled comes before the forced mode, so an icon from icon_on still looks disabled on a
    // disabled button. Active and selected have no look of their own and get the forced mode or
    // "normal".
    if (mode == QIcon::Disabled) return "disabled";
    return force_ ? *force_ : std::string("normal");
}

const QByteArray& SvgIconEngine::bytes(const std::string& key) {
    const QString k = QString::fromStdString(key);
    auto it = cache_.find(k);
    // The text is built once per engine and mode. The returned reference leads into cache_, so it
    // is used at once and not kept across further calls.
    if (it == cache_.end()) it = cache_.insert(k, svg_bytes(name_, key));
    return it.value();
}

void SvgIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) {
    // Only the SVG text is cached; the drawing is parsed anew at each paint. The on/off state is
    // not looked at, and a rectangle that is not square stretches the drawing.
    QSvgRenderer renderer(bytes(mode_key(mode)));
    renderer.render(painter, QRectF(rect));
}

QPixmap SvgIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    QPixmap pm(size);
    // A new pixmap has undefined contents, so without this the area around the strokes could show
    // leftovers.
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pm;
}

QPixmap SvgIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) {
    // Before Qt 6.8 the toolkit hands this the size in device pixels already.
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    QPixmap pm = pixmap(size, mode, state);
#else
    // The size is in logical pixels here: 24 × 24 at scale 2 is drawn as 48 × 48 real pixels.
    QPixmap pm = pixmap(size * scale, mode, state);
#endif
    // Marks the pixels as denser; without it the picture of 48 pixels would be shown twice as
    // large as asked for.
    pm.setDevicePixelRatio(scale);
    return pm;
}

// The caller owns the new engine, whose text cache starts empty and fills again on painting.
QIconEngine* SvgIconEngine::clone() const { return new SvgIconEngine(name_, force_); }

}  // namespace vm::icons
