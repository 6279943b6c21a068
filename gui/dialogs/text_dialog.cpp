/*
 * Builds a modal form for one plain or laser text and redraws a fitted preview as the fields
 * change. The constructor creates the widgets, fills them from the edited entity or from
 * remembered settings, then connects the change signals to a single-shot timer. When the timer
 * fires, the fields are read into a value struct, laid over a new entity, and that one entity
 * feeds the preview, the OK button and the info line. Reading the fields is also the validation:
 * one bad number yields no values, hence no entity. Accepting reads the fields once more and
 * stores them under a prefix that keeps the two text kinds apart.
 */
#include "gui/dialogs/text_dialog.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/geom/num.h"
#include "core/model/keys.h"
#include "core/model/lasertext.h"
#include "core/services/app_config.h"
#include "gui/dialogs/symbol_picker.h"
#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/screen_area.h"
#include "gui/widgets/toolbox_tables.h"
#include "gui/widgets/wheel_filter.h"
#include "render/fonts.h"

namespace vm::dialogs {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Returns a reference to one function-local slot, so the setter in `testing` and
// installed_families() work on the same object. It starts empty.
std::function<QStringList()>& families_hook() {
    static std::function<QStringList()> f;
    return f;
}

// The constructor asks once per dialog, so a change of the hook shows in dialogs made afterwards,
// not in an open one.
QStringList installed_families() {
    if (families_hook()) return families_hook()();
    return QFontDatabase::families();
}

// The material colour in both laser looks: the background when letters are cut out of the sheet,
// the letter fill when the letters are the parts.
const QColor SHEET("#C8C4BC");
const QColor CUT_LINE("#C8410A");
const QColor INK("#1A1814");
const QColor HINT("#8A8680");
const QColor FRAME("#D4CFC8");
const QColor ORIGIN("#2FB8E8");
// Pixels kept free on each side of the text. The origin cross reaches 6 px from its centre, so a
// cross on the edge of the text's box still fits.
constexpr int PREVIEW_MARGIN = 18;
constexpr int STENCIL_LINKS = 4;

// The row number is used as the HAlign key, both when loading and in values(), so the order here
// must follow the keys 0, 1, 2.
constexpr std::string_view ALIGN_TEXTS[] = {"Do lewej", "Do środka", "Do prawej"};
// `count` becomes the combo box entry's data and is what values() reads back; the label is display
// text.
struct BridgesRow {
    int count;
    std::string_view label;
};
// The first row doubles as the fallback: select_data() picks it for a count that has no row, so 0
// or 3 ends up as 2 bridges.
constexpr BridgesRow BRIDGES_ROWS[] = {{2, "2 — góra i dół"}, {1, "1 — tylko góra"}};

constexpr std::string_view MODE_TIP =
    "Wycinany w blasze: środki liter (O, A, B, 8) trzymają się arkusza na mostkach.\n"
    "Litery jako detale: każda litera wypada jako osobny element, otwory zostają.";
constexpr std::string_view BRIDGE_TIP = "Szerokość mostka [mm]. Puste = auto (8% wysokości, 1–5 mm)";
constexpr std::string_view BAR_TIP = "Listwa pod literami łącząca je w jeden detal [mm pod linią bazową]. Puste = brak";
constexpr std::string_view SPACING_TIP =
    "Dodatkowy odstęp między literami [% szerokości], np. 10 — litery się nie stykają";
// Characters the font has no shape for are left out of the contours.
constexpr std::string_view MISSING_GLYPHS = "Znaki bez kształtu w czcionce: ";
constexpr std::string_view INVALID_INFO =
    "<span style='color:#C0392B'><b>Popraw wartości</b> (liczby dodatnie, przecinek lub kropka).</span>";

// The content without trailing line feeds.
std::string content_text(const QString& s) {
    // Works on a copy and removes line feeds alone: "a\n\n" becomes "a", while trailing spaces
    // stay. Content made of line feeds ends up empty.
    QString t = s;
    while (t.endsWith('\n')) t.chop(1);
    return t.toStdString();
}

// Whitespace of any kind counts as blank. The preview hint, the OK button, the info line and
// accept() all share this test, so they agree on what an empty text is.
bool blank(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().isEmpty(); }

// A field that may stay empty (then 0); nothing for an invalid number.
std::optional<double> optional_number(const QLineEdit* f) {
    // An empty field gives a real 0.0, not nullopt, so callers can tell "left empty" from
    // "mistyped".
    if (f->text().trimmed().isEmpty()) return 0.0;
    return read_number(f->text());
}

// Remembered values, each read with its default: settings come from a
// file a user may have edited.
QString stored_text(const QSettings& s, const QString& key, const QString& def) {
    // A key that is present with an empty value returns the empty string; the default stands in
    // for a missing key only.
    return s.contains(key) ? s.value(key).toString() : def;
}
// Once the key exists, any word other than "true" or "1" reads as false, even if the default is
// true: "yes" gives false.
bool stored_bool(const QSettings& s, const QString& key, bool def) {
    if (!s.contains(key)) return def;
    const QString t = s.value(key).toString().trimmed().toLower();
    return t == "true" || t == "1";
}
// A value that does not parse as a finite number gives the default, just like a missing key, so a
// damaged entry cannot reach the fields.
double stored_number(const QSettings& s, const QString& key, double def) {
    if (!s.contains(key)) return def;
    return num::parse_finite(s.value(key).toString().toStdString()).value_or(def);
}
long long stored_int(const QSettings& s, const QString& key, long long def) {
    if (!s.contains(key)) return def;
    return num::parse_int(s.value(key).toString().toStdString()).value_or(def);
}

// Selects the entry whose data is `value`, else the first.
void select_data(QComboBox* c, const QVariant& value) {
    // findData() gives -1 when nothing matches. Passing that on would leave the box with no
    // selection, and values() would then read empty data.
    const int at = c->findData(value);
    c->setCurrentIndex(at >= 0 ? at : 0);
}

QLabel* stencil_link(const QString& family, QWidget* parent) {
    // The "#" target leads nowhere; it is there because QLabel emits linkActivated only for an
    // anchor. The family name is escaped since the label is rich text.
    auto* l = new QLabel("<a href='#' style='color:#5A5650'>" + family.toHtmlEscaped() + "</a>", parent);
    l->setTextFormat(Qt::RichText);
    l->setStyleSheet("color:#5A5650; font-size:10px;");
    // A fixed size keeps the links side by side and leaves the spare width to the stretch at the
    // end of the row.
    l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

}  // namespace

std::optional<double> read_number(const QString& text) { return widgets::option_number(text); }

QString number_text(double v) { return QString::fromStdString(num::shown(v, 2)); }

// ---- values ------------------------------------------------------------------

void TextValues::apply_to(Text& e) const {
    // Overwrites just the fields the dialog edits. Others, such as `valign`, keep the entity's own
    // value, which is why entity() sets that one separately.
    e.text = text;
    e.font = font;
    e.bold = bold;
    e.italic = italic;
    e.height = height;
    e.rotation = rotation;
    e.halign = halign;
    // Both conditions count: a plain text's values carry no laser part, and static_cast does not
    // check the type itself, so the kind is tested first.
    if (laser && e.kind() == Kind::LaserText) {
        auto& l = static_cast<LaserText&>(e);
        l.spacing = laser->spacing;
        l.mode = laser->mode;
        l.bridge = laser->bridge;
        l.bridges = laser->bridges;
        l.bridge_dir = laser->bridge_dir;
        l.bar = laser->bar;
    }
    // Must follow the last assignment, so that nothing derived from the earlier field values stays
    // in use.
    e.invalidate();
}

// Keys come out in the order written here, because ordered_json keeps insertion order. `halign` is
// stored as a number, `mode` and `bridge_dir` as key strings, and the laser keys are absent
// without a laser part.
nlohmann::ordered_json TextValues::json() const {
    nlohmann::ordered_json j;
    j["text"] = text;
    j["font"] = font;
    j["bold"] = bold;
    j["italic"] = italic;
    j["height"] = height;
    j["rotation"] = rotation;
    j["halign"] = to_key(halign);
    if (laser) {
        j["spacing"] = laser->spacing;
        j["mode"] = to_key(laser->mode);
        j["bridge"] = laser->bridge;
        j["bridges"] = laser->bridges;
        j["bridge_dir"] = to_key(laser->bridge_dir);
        j["bar"] = laser->bar;
    }
    return j;
}

// ---- preview -----------------------------------------------------------------

TextPreview::TextPreview(QWidget* parent) : QWidget(parent) {
    setObjectName("preview");
    // With the margins taken off, this minimum leaves 384 × 144 px, so the scale in paintEvent()
    // stays positive.
    setMinimumSize(420, 180);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Shares ownership, so the entity lives as long as it is shown. Null is allowed and paints the
// hint. The renderer's cache is dropped because it was filled while drawing the former entity.
void TextPreview::set_entity(std::shared_ptr<const Text> e) {
    ent_ = std::move(e);
    renderer_.clear_cache();
    update();
}

void TextPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Non-null for a laser text only; it decides below between filled contours and the ordinary
    // renderer.
    const auto* lt = ent_ && ent_->kind() == Kind::LaserText ? static_cast<const LaserText*>(ent_.get()) : nullptr;
    const bool stencil = lt && lt->mode == LaserMode::Stencil;
    // The two laser looks are each other's inverse: a stencil has white letters on a
    // sheet-coloured ground, separate letters are sheet-coloured on white. The fill further down
    // must switch together with this.
    p.fillRect(rect(), stencil ? SHEET : QColor(Qt::white));
    p.setPen(QPen(FRAME, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));  // on the pixels, not between them

    if (!ent_ || blank(ent_->text)) {
        p.setPen(HINT);
        p.drawText(rect(), Qt::AlignCenter, qs(EMPTY_TEXT));
        return;
    }

    const Box b = ent_->bbox();
    // The lower bound keeps the divisions below defined when the box has no width or no height.
    const double bw = std::max(b.xmax - b.xmin, 1e-6);
    const double bh = std::max(b.ymax - b.ymin, 1e-6);
    // The tighter direction sets the scale. A 100 × 10 mm text in a 420 × 180 px widget gets
    // min(384 / 100, 144 / 10) = 3.84 px per mm, so the width decides.
    const double k = std::min((width() - 2.0 * PREVIEW_MARGIN) / bw, (height() - 2.0 * PREVIEW_MARGIN) / bh);
    // A text far too large for numbers to place is left undrawn rather than
    // painted with coordinates the painter cannot take.
    if (!std::isfinite(k) || k <= 0 || !std::isfinite(b.xmin + b.xmax + b.ymin + b.ymax)) return;
    const double cx = (b.xmin + b.xmax) / 2, cy = (b.ymin + b.ymax) / 2;
    // Puts the box centre on the widget centre and flips y, since the drawing's y grows upwards
    // and the painter's downwards. With k = 3.84, centre (50, 5) and 420 × 180 px, the offsets are
    // 18 and 109.2, so (50, 5) lands on (210, 90).
    const QTransform xf(k, 0, 0, -k, width() / 2.0 - k * cx, height() / 2.0 + k * cy);

    // Stays empty for a plain text, and may be empty for a laser text without contours; both then
    // go to the renderer below.
    const Paths rings = lt ? lt->contours() : Paths{};
    if (!rings.empty()) {
        QPainterPath path;
        // Odd-even filling turns a ring inside another into a hole, such as the middle of an O,
        // whichever way the rings run. It needs all rings in one path.
        path.setFillRule(Qt::OddEvenFill);
        for (const Path& ring : rings) {
            // An empty ring has no first point to move to.
            if (ring.empty()) continue;
            path.moveTo(xf.map(QPointF(ring[0].x, ring[0].y)));
            for (std::size_t i = 1; i < ring.size(); ++i) path.lineTo(xf.map(QPointF(ring[i].x, ring[i].y)));
            path.closeSubpath();
        }
        p.setBrush(stencil ? QColor(Qt::white) : SHEET);
        p.setPen(QPen(CUT_LINE, 1.3));
        p.drawPath(path);
    } else {
        // Uses the same transform as the contours, so scale and origin mark agree. The overrides
        // force a dark solid line, whatever colour or line style the entity carries.
        RenderStyle style;
        style.bg = Qt::white;
        style.dark_bg = false;
        style.min_text_px = 1.0;
        DrawOverrides over;
        over.color = INK;
        over.pen_style = Qt::SolidLine;
        const Entity* one[] = {ent_.get()};
        renderer_.draw(p, nullptr, std::span<const Entity* const>(one), xf, style, over);
    }

    // The entity is built at the origin, so (0, 0) is the insertion point. The arms are added
    // after mapping and keep their 6 px at any scale.
    const QPointF o = xf.map(QPointF(0, 0));
    p.setPen(QPen(ORIGIN, 1.5));
    p.drawLine(o + QPointF(-6, 0), o + QPointF(6, 0));
    p.drawLine(o + QPointF(0, -6), o + QPointF(0, 6));
}

// ---- dialog ------------------------------------------------------------------

TextDialog::TextDialog(QWidget* parent, bool laser, const Text* ent, double default_height)
    : QDialog(parent), laser_(laser || (ent && ent->kind() == Kind::LaserText)) {
    // A copy, so later changes to the caller's entity do not reach the dialog. It must be set
    // before build(), which picks the OK button's label by it.
    if (ent) edited_ = std::static_pointer_cast<const Text>(ent->clone());
    settings_ = new QSettings(qs(app_config::BRAND), qs(app_config::SETTINGS_APP), this);
    QString title = laser_ ? "Tekst laserowy" : "Tekst";
    if (ent) title = "Edycja: " + title;
    setWindowTitle(title);

    // Comes before load(), which writes straight into the widgets made here.
    build(installed_families());

    if (edited_) {
        load(*edited_, false);
    } else {
        // A throwaway entity that supplies the defaults lying under the remembered values. The
        // caller's height and the default font go to a plain text; a laser text keeps the defaults
        // of its own class.
        std::shared_ptr<Text> fresh;
        if (laser_) {
            fresh = std::make_shared<LaserText>();
        } else {
            fresh = std::make_shared<Text>();
            fresh->height = default_height;
            fresh->font = std::string(fonts::DEFAULT_FAMILY);
        }
        load(*fresh, true);
    }

    timer_ = new QTimer(this);
    // Each change restarts the countdown, so a burst of typing leads to one redraw, 120 ms after
    // the last key.
    timer_->setSingleShot(true);
    timer_->setInterval(PREVIEW_DELAY_MS);
    connect(timer_, &QTimer::timeout, this, [this] { update_preview(); });
    // Connected after load(), so filling the fields does not start the timer, and after the timer
    // exists, because the handlers use it.
    connect_changes();

    resize(900, 440);
    screen_area::keep_on_screen(this);
    // No signal has fired yet, so the first preview, info line and OK state are set directly.
    update_preview();
    content_->setFocus();
    // With all content selected, the first key typed replaces the sample text.
    content_->selectAll();
}

TextDialog::~TextDialog() = default;

QString TextDialog::prefix() const { return laser_ ? "ltext/" : "text/"; }

// Creates and lays out the widgets without filling in values. For a plain text the laser fields
// and `spacing_` stay null, so other methods must check `laser_` or the pointer before using them.
void TextDialog::build(const QStringList& families) {
    // The laser form is the tallest part; compact rows keep it within 440 px.
    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    auto* head = new QHBoxLayout;
    auto* head_label = new QLabel("<b>Treść</b>  <span style='color:#8A8680'>(Enter — nowa linia)</span>", this);
    head->addWidget(head_label);
    head->addStretch(1);
    content_ = new QPlainTextEdit(this);
    content_->setObjectName("content");
    content_->setFixedHeight(72);
    // Tab moves on to the next field instead of being typed into the content.
    content_->setTabChangesFocus(true);
    // `font_` is still null at this point. The callback captures `this` and reads the member when
    // the menu opens, by which time the box exists.
    symbols_ = symbol_picker::make_button([this] { return font_->currentText(); },
                                          [this](const QString& ch) {
                                              content_->insertPlainText(ch);
                                              // The menu took the focus; giving it back lets
                                              // typing go on right after the inserted character.
                                              content_->setFocus();
                                          },
                                          this);
    head->addWidget(symbols_);
    left->addLayout(head);
    left->addWidget(content_);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setVerticalSpacing(4);

    font_ = new QComboBox(this);
    font_->setObjectName("font");
    font_->setMinimumWidth(200);
    font_->addItems(families);
    bold_ = new QPushButton("B", this);
    bold_->setObjectName("bold");
    bold_->setCheckable(true);
    bold_->setFixedWidth(32);
    bold_->setToolTip("Pogrubienie");
    italic_ = new QPushButton("I", this);
    italic_->setObjectName("italic");
    italic_->setCheckable(true);
    italic_->setFixedWidth(32);
    italic_->setToolTip("Kursywa");
    QFont it = italic_->font();
    it.setItalic(true);
    italic_->setFont(it);
    auto* font_row = new QHBoxLayout;
    font_row->addWidget(font_, 1);
    font_row->addWidget(bold_);
    font_row->addWidget(italic_);
    form->addRow("Czcionka:", font_row);

    const QStringList stencils = fonts::stencil_families(families);
    if (!stencils.isEmpty()) {
        auto* row = new QWidget(this);
        row->setObjectName("stencil_links");
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        auto* lead = new QLabel("Szablonowe w systemie: ", row);
        lead->setStyleSheet("color:#5A5650; font-size:10px;");
        h->addWidget(lead);
        // Shows the first four matches at most; with no match at all the whole row is left out.
        for (int i = 0; i < std::min<int>(STENCIL_LINKS, int(stencils.size())); ++i) {
            if (i > 0) {
                auto* sep = new QLabel(" · ", row);
                sep->setStyleSheet("color:#5A5650; font-size:10px;");
                h->addWidget(sep);
            }
            // Copied by value into the handler, which outlives both this loop and the list.
            const QString family = stencils[i];
            auto* link = stencil_link(family, row);
            connect(link, &QLabel::linkActivated, this, [this, family] {
                int at = font_->findText(family);
                if (at < 0) {
                    font_->insertItem(0, family);
                    at = 0;
                }
                font_->setCurrentIndex(at);
            });
            h->addWidget(link);
        }
        h->addStretch(1);
        form->addRow(QString(), row);
    }

    height_ = new QLineEdit(this);
    height_->setObjectName("height");
    height_->setToolTip("Wysokość wielkiej litery „H” [mm]");
    form->addRow("Wysokość [mm]:", height_);
    rotation_ = new QLineEdit(this);
    rotation_->setObjectName("rotation");
    form->addRow("Obrót [°]:", rotation_);
    halign_ = new QComboBox(this);
    halign_->setObjectName("halign");
    for (std::string_view t : ALIGN_TEXTS) halign_->addItem(qs(t));
    form->addRow("Wyrównanie:", halign_);
    if (laser_) {
        spacing_ = new QLineEdit(this);
        spacing_->setObjectName("spacing");
        spacing_->setToolTip(qs(SPACING_TIP));
        form->addRow("Odstęp liter [%]:", spacing_);
    }
    left->addLayout(form);

    // One filter owned by the dialog serves all the combo boxes; the laser ones are added further
    // down, once they exist.
    auto* wheel = new widgets::WheelFilter(this, true);
    wheel->install_on(font_);
    wheel->install_on(halign_);

    if (laser_) {
        auto* group = new QGroupBox("Cięcie laserem", this);
        group->setObjectName("laser_group");
        auto* g = new QFormLayout(group);
        g->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->setVerticalSpacing(4);
        mode_ = new QComboBox(group);
        mode_->setObjectName("mode");
        // The key goes in as item data, and load() and values() work with that key, so a label can
        // be reworded without touching stored settings.
        for (const auto& r : LASER_MODES) mode_->addItem(qs(r.label), qs(r.key));
        mode_->setToolTip(qs(MODE_TIP));
        g->addRow("Rodzaj:", mode_);
        bridge_ = new QLineEdit(group);
        bridge_->setObjectName("bridge");
        bridge_->setToolTip(qs(BRIDGE_TIP));
        g->addRow("Mostek [mm]:", bridge_);
        bridges_ = new QComboBox(group);
        bridges_->setObjectName("bridges");
        for (const BridgesRow& r : BRIDGES_ROWS) bridges_->addItem(qs(r.label), r.count);
        g->addRow("Mostki na wysepkę:", bridges_);
        bridge_dir_ = new QComboBox(group);
        bridge_dir_->setObjectName("bridge_dir");
        for (const auto& r : BRIDGE_DIRS) bridge_dir_->addItem(qs(r.label), qs(r.key));
        g->addRow("Kierunek mostków:", bridge_dir_);
        bar_ = new QLineEdit(group);
        bar_->setObjectName("bar");
        bar_->setToolTip(qs(BAR_TIP));
        g->addRow("Listwa łącząca [mm]:", bar_);
        left->addWidget(group);
        wheel->install_on(mode_);
        wheel->install_on(bridges_);
        wheel->install_on(bridge_dir_);
    }
    left->addStretch(1);

    auto* right = new QVBoxLayout;
    preview_ = new TextPreview(this);
    right->addWidget(preview_, 1);
    info_ = new QLabel(this);
    info_->setObjectName("info");
    info_->setTextFormat(Qt::RichText);
    info_->setWordWrap(true);
    right->addWidget(info_);
    const widgets::OkCancel buttons = widgets::ok_cancel(this, edited_ ? "Zapisz" : "Wstaw", widgets::OkLook::Primary);
    ok_ = buttons.ok;
    ok_->setDefault(true);
    right->addWidget(buttons.box);

    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 0);
    main->addLayout(right, 1);
}

// Gathers everything in local variables first: the entity's fields, then, for a new text, the
// remembered values on top of them. An edited text therefore takes nothing from the settings. The
// widgets are written last, in one place for both cases.
void TextDialog::load(const Text& e, bool fresh) {
    // A new text starts from the remembered values of its kind.
    std::string text = e.text;
    std::string font = e.font;
    bool bold = e.bold, italic = e.italic;
    double height = e.height;
    long long halign = to_key(e.halign);
    // Null for a plain text; the literals that then apply go unused, since the laser widgets are
    // not there to receive them.
    const auto* le = e.kind() == Kind::LaserText ? static_cast<const LaserText*>(&e) : nullptr;
    std::string mode = le ? std::string(to_key(le->mode)) : "stencil";
    double bridge = le ? le->bridge : 0.0;
    long long bridges = le ? le->bridges : 2;
    std::string dir = le ? std::string(to_key(le->bridge_dir)) : "auto";
    double spacing = le ? le->spacing : 0.0;
    double bar = le ? le->bar : 0.0;
    if (fresh) {
        const QSettings& s = *settings_;
        const QString p = prefix();
        text = stored_text(s, p + "text", laser_ ? "NAPIS" : "Tekst").toStdString();
        font = stored_text(s, p + "font", qs(font)).toStdString();
        bold = stored_bool(s, p + "bold", bold);
        italic = stored_bool(s, p + "italic", italic);
        height = stored_number(s, p + "height", height);
        halign = stored_int(s, p + "halign", halign);
        if (laser_) {
            mode = stored_text(s, p + "mode", qs(mode)).toStdString();
            bridge = stored_number(s, p + "bridge", bridge);
            bridges = stored_int(s, p + "bridges", bridges);
            dir = stored_text(s, p + "bridge_dir", qs(dir)).toStdString();
            spacing = stored_number(s, p + "spacing", spacing);
            bar = stored_number(s, p + "bar", bar);
        }
    }

    content_->setPlainText(QString::fromStdString(text));
    const QString family = font.empty() ? qs(fonts::DEFAULT_FAMILY) : QString::fromStdString(font);
    // A font that is not installed gets its own row at the top. Without it the box would show
    // another family, and saving would silently change the text's font.
    int at = font_->findText(family);
    if (at < 0) {
        font_->insertItem(0, family);
        at = 0;
    }
    font_->setCurrentIndex(at);
    bold_->setChecked(bold);
    italic_->setChecked(italic);
    height_->setText(number_text(height));
    // Taken from the entity even for a new text, because rotation is not among the remembered
    // values.
    rotation_->setText(number_text(e.rotation));
    // Limits a hand-edited setting to the three rows: 7 becomes 2 and -1 becomes 0.
    halign_->setCurrentIndex(int(std::clamp<long long>(halign, 0, 2)));
    if (laser_) {
        // Zero shows as an empty field, which optional_number() reads back as 0, so the round trip
        // keeps the value. The same holds for the bridge and the bar.
        spacing_->setText(spacing == 0 ? QString() : number_text(spacing));
        select_data(mode_, QString::fromStdString(mode));
        select_data(bridges_, int(std::clamp<long long>(bridges, 0, 3)));  // beyond 1 and 2 nothing matches
        select_data(bridge_dir_, QString::fromStdString(dir));
        bridge_->setText(bridge == 0 ? QString() : number_text(bridge));
        // An entity with its own bridge width counts as a user's choice, so update_preview()
        // leaves the placeholder alone.
        user_bridge_ = bridge > 0;
        bar_->setText(bar == 0 ? QString() : number_text(bar));
    }
}

void TextDialog::connect_changes() {
    auto restart = [this] { timer_->start(); };
    // The list holds null pointers in a plain-text dialog; the check inside the loop skips them.
    for (QLineEdit* f : {height_, rotation_, spacing_, bridge_, bar_})
        if (f) connect(f, &QLineEdit::textChanged, this, restart);
    for (QComboBox* c : {halign_, mode_, bridges_, bridge_dir_, font_})
        if (c) connect(c, &QComboBox::currentIndexChanged, this, restart);
    connect(bold_, &QPushButton::toggled, this, restart);
    connect(italic_, &QPushButton::toggled, this, restart);
    connect(content_, &QPlainTextEdit::textChanged, this, restart);
    // textEdited fires for typing but not for setText(), so filling the field from code does not
    // mark it as the user's.
    if (bridge_) connect(bridge_, &QLineEdit::textEdited, this, [this] { user_bridge_ = true; });
}

// Reads every field afresh and gives up at the first invalid one. Height has to be filled in and
// positive; rotation, spacing, bridge and bar may be empty and then count as 0.
std::optional<TextValues> TextDialog::values() const {
    TextValues v;
    const auto h = read_number(height_->text());
    if (!h || *h <= 0) return std::nullopt;
    const auto r = optional_number(rotation_);
    if (!r) return std::nullopt;
    v.text = content_text(content_->toPlainText());
    v.font = font_->currentText().toStdString();
    v.bold = bold_->isChecked();
    v.italic = italic_->isChecked();
    v.height = *h;
    // Brings any angle into [0, 360): -90 becomes 270, 360 becomes 0 and 450 becomes 90.
    v.rotation = num::fmod_floor(*r, 360.0);
    // A box with no selection reports -1, which is raised to 0 and so means the first alignment.
    v.halign = from_key<HAlign>(std::max(0, halign_->currentIndex())).value_or(HAlign::Left);
    if (laser_) {
        const auto spacing = optional_number(spacing_);
        const auto bridge = optional_number(bridge_);
        const auto bar = optional_number(bar_);
        // Spacing may be negative, to draw letters together, but must stay above -90: -89 passes,
        // -90 does not. Greyed-out fields are read and checked here as well.
        if (!spacing || !bridge || !bar || *bridge < 0 || *bar < 0 || *spacing <= -90) return std::nullopt;
        LaserValues l;
        l.spacing = *spacing;
        l.mode = from_key<LaserMode>(mode_->currentData().toString().toStdString()).value_or(LaserMode::Stencil);
        l.bridge = *bridge;
        l.bridges = bridges_->currentData().toInt();
        l.bridge_dir =
            from_key<BridgeDir>(bridge_dir_->currentData().toString().toStdString()).value_or(BridgeDir::Auto);
        l.bar = *bar;
        v.laser = l;
    }
    return v;
}

// Makes a new entity on each call, so the caller and the preview do not share one with each other
// or with `edited_`.
std::shared_ptr<Text> TextDialog::entity() const {
    const auto v = values();
    if (!v) return nullptr;
    std::shared_ptr<Text> e = laser_ ? std::make_shared<LaserText>() : std::make_shared<Text>();
    v->apply_to(*e);
    // The form has no field for `valign`, so it is carried over from the edited text. It is
    // written after apply_to(), hence the second invalidate() below.
    if (edited_) e->valign = edited_->valign;
    e->invalidate();
    return e;
}

// Settles which fields are enabled first, then builds one entity for all outputs, so the preview,
// the OK button and the info line describe the same state.
void TextDialog::update_preview() {
    if (laser_) {
        if (!user_bridge_) {
            const auto h = read_number(height_->text());
            // The placeholder shows the width that goes with the typed height. It is display only:
            // the empty field still reads as 0.
            bridge_->setPlaceholderText(h && *h > 0 ? "auto (" + number_text(lasertext::auto_bridge(*h)) + ")"
                                                    : QString("auto"));
        }
        const bool stencil = mode_->currentData().toString() == qs(to_key(LaserMode::Stencil));
        // Bridges belong to a stencil and the bar to separate letters, so exactly one of the two
        // sets is enabled.
        bar_->setEnabled(!stencil);
        bridge_->setEnabled(stencil);
        bridges_->setEnabled(stencil);
        bridge_dir_->setEnabled(stencil);
    }
    // Null while a number is invalid: the preview then shows its hint, OK is disabled and the info
    // line asks for a correction.
    const std::shared_ptr<Text> e = entity();
    preview_->set_entity(e);
    ok_->setEnabled(e && !blank(e->text));
    info_->setText(info_text(e.get()));
}

// Has three outcomes: the correction notice for null, nothing for a blank text, otherwise size and
// laser data followed by any warnings on a second line. The result is HTML, as the label shows
// rich text.
QString TextDialog::info_text(const Text* e) const {
    if (!e) return qs(INVALID_INFO);
    if (blank(e->text)) return {};
    const Box b = e->bbox();
    QStringList parts{"Gabaryt: <b>" + number_text(b.xmax - b.xmin) + " × " + number_text(b.ymax - b.ymin) + "</b> mm"};
    QStringList warnings;
    if (e->kind() == Kind::LaserText) {
        const auto& l = static_cast<const LaserText&>(*e);
        parts << "konturów: <b>" + QString::number(qlonglong(l.contours().size())) + "</b>";
        if (l.mode == LaserMode::Stencil) {
            const double w = l.bridge_width();
            parts << "mostek: <b>" + number_text(w) + "</b> mm";
            if (const int left = l.islands_left(); left > 0)
                warnings << "wysepek bez mostka: " + QString::number(left) + " — zmień kierunek albo szerokość mostka";
            // Exactly 1 mm passes without a warning; 0.99 mm does not.
            if (w < 1.0) warnings << "mostek poniżej 1 mm może się przepalić";
        }
        if (!lasertext::available()) warnings << "brak dostępu do czcionek — kontury niedostępne";
        if (const std::vector<std::string> missing = l.missing_glyphs(); !missing.empty()) {
            QStringList chars;
            // Escaped because a missing "<" or "&" would otherwise be taken as markup.
            for (const std::string& c : missing) chars << QString::fromStdString(c).toHtmlEscaped();
            warnings << qs(MISSING_GLYPHS) + chars.join(", ");
        }
    }
    QString out = parts.join(" · ");
    if (!warnings.isEmpty()) out += "<br><span style='color:#C0392B'><b>Uwaga:</b> " + warnings.join("; ") + "</span>";
    return out;
}

// The keys and forms must match what load() reads: numbers as plain strings, mode and direction as
// key strings, alignment as an integer. Rotation is left out, so it does not carry over to the
// next text.
void TextDialog::remember(const TextValues& v) const {
    QSettings& s = *settings_;
    const QString p = prefix();
    auto number = [](double x) { return QString::fromStdString(num::shortest_plain(x)); };
    s.setValue(p + "text", QString::fromStdString(v.text));
    s.setValue(p + "font", QString::fromStdString(v.font));
    s.setValue(p + "bold", v.bold);
    s.setValue(p + "italic", v.italic);
    s.setValue(p + "height", number(v.height));
    s.setValue(p + "halign", int(to_key(v.halign)));
    if (v.laser) {
        s.setValue(p + "mode", qs(to_key(v.laser->mode)));
        s.setValue(p + "bridge", number(v.laser->bridge));
        s.setValue(p + "bridges", v.laser->bridges);
        s.setValue(p + "bridge_dir", qs(to_key(v.laser->bridge_dir)));
        s.setValue(p + "spacing", number(v.laser->spacing));
        s.setValue(p + "bar", number(v.laser->bar));
    }
    // Writes to storage at once instead of waiting for the event loop to do it.
    s.sync();
}

void TextDialog::accept() {
    // Checked again although the button has a state of its own: that state follows the fields with
    // a 120 ms delay, so OK may still be enabled just after a field became invalid. The dialog
    // then simply stays open.
    const auto v = values();
    if (!v || blank(v->text)) return;
    remember(*v);
    QDialog::accept();
}

namespace testing {
// Has to be called before a dialog is constructed, since the list of families is read there.
void set_families(std::function<QStringList()> families) { families_hook() = std::move(families); }
}  // namespace testing

}  // namespace vm::dialogs
