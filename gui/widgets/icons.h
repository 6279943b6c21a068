// The program's icon set: one table of small vector drawings asked for by
// name, drawn at whatever size and device pixel ratio the toolkit asks, in
// two colours that follow the mode: "normal" (also active and selected),
// "on" (light, for the orange face of a pressed tool button) and
// "disabled".
//
// A drawing is the body of an SVG document with the view box 0 0 24 24; it
// holds only path, circle, rect and ellipse elements and never names a
// colour: "MAIN" stands for the line colour and "ACC" for the accent, both
// replaced per mode. The base drawings live in icons.cpp; icons_cad.cpp
// holds the drawings in the convention of CAD tool bars (`NEW`), which
// replace the base drawings of their names and add "circle2pd".
//
//   QAction* a = new QAction(icons::icon("trim"), "Utnij", bar);
//   icons::name_of(a->icon());              // "trim"
//   painter.drawPixmap(r, icons::icon_on("trim").pixmap(24, 24));
#pragma once

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QIconEngine>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vm::icons {

// Mode key → (line colour, accent colour).
struct ModeColors {
    std::string_view key;
    std::string_view main;
    std::string_view acc;
};
inline constexpr ModeColors COLORS[] = {
    {"normal", "#3A3630", "#C8410A"},
    {"on", "#FFFFFF", "#FFE2D2"},
    {"disabled", "#BDB7AE", "#D9C2B5"},
};

using Table = std::vector<std::pair<std::string, std::string>>;

// The base drawings (icons.cpp) in table order.
const Table& BASE();
// The CAD drawings (icons_cad.cpp).
const Table& NEW();
// The final table: BASE updated with NEW (99 names).
const Table& SVG();
// The body of a name, or of "select" for a name missing from the table.
const std::string& body(std::string_view name);

// The whole SVG document of a name in a mode ("normal", "on", "disabled").
QByteArray svg_bytes(std::string_view name, std::string_view mode);

// The icon of a name, made once; `name_of` answers the name for it and for
// every copy of it.
QIcon icon(std::string_view name);
// The icon of a name forced to the "on" colours (disabled stays disabled);
// not known to `name_of`.
QIcon icon_on(std::string_view name);
std::optional<std::string> name_of(const QIcon& icon);

class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(std::string name, std::optional<std::string> force = std::nullopt);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    // Drawn at the device pixels themselves, so icons stay sharp at any
    // screen scale instead of being an enlarged small picture.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QIconEngine* clone() const override;

    // "disabled" for the disabled mode, else the force or "normal".
    std::string mode_key(QIcon::Mode mode) const;
    const QByteArray& bytes(const std::string& mode_key);

private:
    std::string name_;
    std::optional<std::string> force_;
    QHash<QString, QByteArray> cache_;
};

}  // namespace vm::icons
