#include "gui/widgets/color_picker.h"
#include "gui/widgets/boxes.h"

#include <QColorDialog>
#include <QInputDialog>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

#include "core/geom/num.h"
#include "render/renderer.h"

namespace vm::widgets {

namespace {

std::function<std::optional<std::int64_t>(colors::Rgb)>& rgb_hook() {
    static std::function<std::optional<std::int64_t>(colors::Rgb)> f;
    return f;
}
std::function<std::optional<int>(int)>& aci_hook() {
    static std::function<std::optional<int>(int)> f;
    return f;
}

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QString aci_label(const colors::Color& aci) { return qs(colors::label(aci)); }

QString item_text(std::int64_t c) {
    const colors::Color v = c;
    if (!colors::is_true(v) && c >= 1 && c <= 9)
        return aci_label(v) + "  (" + QString::fromStdString(num::int_text(c)) + ")";
    return aci_label(v);
}

QIcon swatch(const colors::Color& aci, int layer_aci) {
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    if (!aci || *aci == -1) {
        p.fillRect(1, 1, 12, 12, QColor("#1E1E1E"));
        p.fillRect(4, 4, 6, 6, aci_color(colors::Color(layer_aci), true));
    } else if (*aci == 7) {
        p.fillRect(1, 1, 12, 12, QColor("#FFFFFF"));
        p.fillRect(7, 7, 6, 6, QColor("#000000"));
    } else if (colors::is_true(aci)) {
        const colors::Rgb c = *colors::rgb(aci);
        p.fillRect(1, 1, 12, 12, QColor(c.r, c.g, c.b));
    } else {
        p.fillRect(1, 1, 12, 12, aci_color(aci, true));
    }
    p.setPen(QColor("#8A8680"));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, 13, 13);
    p.end();
    return QIcon(pm);
}

colors::Rgb rgb_start(const colors::Color& current) {
    if (current && (colors::is_true(current) || (*current >= 1 && *current <= 255))) {
        if (auto c = colors::rgb(current)) return *c;
    }
    return {255, 255, 255};
}

std::int64_t color_of_rgb(colors::Rgb rgb) {
    for (int n = 1; n <= 255; ++n)
        if (n != 7 && colors::aci_rgb(n) == rgb) return n;
    return colors::from_rgb(rgb.r, rgb.g, rgb.b);
}

int aci_start(const colors::Color& current) {
    if (current && !colors::is_true(current) && *current >= 1 && *current <= 255) return int(*current);
    return 1;
}

std::optional<std::int64_t> pick_rgb(QWidget* parent, const colors::Color& current, const QString& title) {
    const colors::Rgb start = rgb_start(current);
    if (rgb_hook()) return rgb_hook()(start);
    const auto c = boxes::get_color(parent, QColor(start.r, start.g, start.b), title);
    if (!c) return std::nullopt;
    return color_of_rgb({c->red(), c->green(), c->blue()});
}

std::optional<int> pick_aci(QWidget* parent, const colors::Color& current, const QString& title) {
    const int start = aci_start(current);
    if (aci_hook()) return aci_hook()(start);
    return boxes::get_int(parent, title,
                          "Numer koloru ACI (1–255):\n1 czerwony · 2 żółty · 3 zielony · 4 cyjan · "
                          "5 niebieski · 6 magenta · 7 biały/czarny · 8 szary",
                          start, 1, 255, 1);
}

namespace testing {
void set_dialogs(std::function<std::optional<std::int64_t>(colors::Rgb)> rgb,
                 std::function<std::optional<int>(int)> aci) {
    rgb_hook() = std::move(rgb);
    aci_hook() = std::move(aci);
}
}  // namespace testing

ColorCombo::ColorCombo(QWidget* parent, bool allow_mixed, bool allow_bylayer, const QString& bylayer_text)
    : PictureCombo(parent), allow_mixed_(allow_mixed), allow_bylayer_(allow_bylayer), bylayer_text_(bylayer_text) {
    setToolTip(
        "Kolor linii: DuWarstwy, kolor podstawowy, „Inny…” — numer ACI 1–255, „Więcej kolorów…” — dowolny kolor "
        "z palety (RGB).");
    setMinimumWidth(130);
    build(std::nullopt);
    set_aci(7);
    connect(this, &QComboBox::activated, this, &ColorCombo::activated_at);
}

void ColorCombo::build(std::optional<std::int64_t> extra) {
    const QSignalBlocker block(this);
    clear();
    if (allow_mixed_) addItem("*różne*", qint64(MIXED));
    if (allow_bylayer_) addItem(swatch(std::nullopt), bylayer_text_, qint64(BYLAYER));
    for (int c : BASIC) addItem(swatch(c), item_text(c), qint64(c));
    if (extra) addItem(swatch(*extra), item_text(*extra), qint64(*extra));
    addItem("Inny…", qint64(OTHER_ACI));
    addItem(QString::fromUtf8(MORE_TEXT.data(), qsizetype(MORE_TEXT.size())), qint64(MORE));
}

void ColorCombo::set_aci(const colors::Color& value) {
    colors::Color v = value;
    if (v == MIXED && !allow_mixed_) v = std::nullopt;
    std::int64_t key = v ? *v : BYLAYER;
    if (key == BYLAYER && !allow_bylayer_) key = 7;
    if (key > 0 && findData(qint64(key)) < 0) build(key);
    held_ = key == BYLAYER ? colors::Color() : colors::Color(key);
    {
        const QSignalBlocker block(this);
        const int at = findData(qint64(key));
        setCurrentIndex(at >= 0 ? at : 0);
    }
    choice_shown();
}

void ColorCombo::activated_at(int index) {
    const std::int64_t key = itemData(index).toLongLong();
    if (key == MIXED) return;
    colors::Color chosen;
    if (key == OTHER_ACI || key == MORE) {
        std::optional<std::int64_t> got;
        if (key == OTHER_ACI) {
            if (auto a = pick_aci(this, held_)) got = *a;
        } else {
            got = pick_rgb(this, held_);
        }
        if (!got) {
            set_aci(held_);
            return;
        }
        chosen = *got;
    } else if (key != BYLAYER) {
        chosen = key;
    }
    set_aci(chosen);
    emit aci_chosen(held_);
}

}  // namespace vm::widgets
