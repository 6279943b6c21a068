/*
 * Computes the measurement rows of a selection and lays them out as labels that copy themselves
 * when clicked. build clears the area, calls measure for the figures, then adds rows, mass,
 * warnings and the copy button, collecting the same content as plain lines in copy_lines_. The
 * mass depends on two inputs the user can change, so it is kept out of those lines: update_mass
 * refreshes its label and copy_text appends it when asked. Material and thickness go through the
 * settings, and the stored thickness, not the typed text, is what the mass is computed from.
 */
#include "gui/panels/props/measure_section.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/analysis/measure.h"
#include "core/geom/num.h"
#include "gui/panels/props/props_fields.h"
#include "gui/widgets/app_settings.h"
#include "gui/widgets/qtext.h"
#include "gui/widgets/value_field.h"
#include "gui/widgets/wheel_filter.h"

namespace vm::props {

namespace {

constexpr QChar NBSP(0x00A0);
const QString MATERIAL_KEY = "props_material";
const QString THICKNESS_KEY = "props_thickness";

QString blanks(QString s) { return s.replace(NBSP, QChar(' ')); }

// The heading as one plain line: line breaks as " — ", no markup, one blank
// between words.
QString plain_heading(const QString& html) {
    // Breaks are replaced before the markup is parsed; as newlines in the plain text they would be
    // folded by simplified() into ordinary blanks. "A<br/>B" becomes "A — B".
    QString s = html;
    s.replace(QRegularExpression("<br\\s*/?>", QRegularExpression::CaseInsensitiveOption), " — ");
    return QTextDocumentFragment::fromHtml(s).toPlainText().simplified();
}

// The selected ids as one flag per id of the drawing: the analysis asks for
// every entity of the drawing whether it is selected, and a flag answers
// that several times faster than a hash of 100 000 ids.
class IdMask {
public:
    // The mask covers ids 0 to next_id - 1, and a negative next_id gives an empty one. Ids outside
    // it are skipped: with next_id 5, id 7 sets no flag. The pointers in `sel` must not be null.
    IdMask(const Document& doc, const std::vector<const Entity*>& sel)
        : flags_(static_cast<std::size_t>(std::max(doc.next_id(), 0)), false) {
        for (const Entity* e : sel)
            if (e->id >= 0 && static_cast<std::size_t>(e->id) < flags_.size())
                flags_[static_cast<std::size_t>(e->id)] = true;
    }
    // Answers 0 or 1 like the count of a set; an id outside the mask counts as not selected.
    std::size_t count(int id) const {
        return id >= 0 && static_cast<std::size_t>(id) < flags_.size() && flags_[static_cast<std::size_t>(id)];
    }

private:
    std::vector<bool> flags_;
};

// The label has no parent yet; the caller's layout gives it one, and with it an owner.
QLabel* caption_label(const QString& caption, Qt::Alignment align) {
    auto* l = new QLabel(caption + ":");
    l->setStyleSheet("color: #5A5650;");
    l->setAlignment(align);
    return l;
}

QGridLayout* grid_of(QWidget* w, int top) {
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, top, 0, 0);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    g->setColumnStretch(1, 1);
    return g;
}

}  // namespace

// ---- figures ---------------------------------------------------------------

std::string copy_value(std::string_view text) {
    const QString t = qstr(text).trimmed();
    // The anchors demand that the whole text is one number with at most one unit. "9 921,46 mm²
    // (0,0099 m²)" therefore does not match and would come back whole, with blanks for its
    // no-break spaces.
    static const QRegularExpression number(QStringLiteral("^(-?\\d+(?:\u00A0\\d+)*(?:,\\d+)?) ?(?:mm²|mm|m²|kg|°)?$"));
    if (const auto m = number.match(t); m.hasMatch()) return m.captured(1).remove(NBSP).toStdString();
    return blanks(t).toStdString();
}

std::string mass_text(double kg) { return analysis::fmt(kg, 3) + " kg"; }

Measures measure(const Document& doc, const std::vector<const Entity*>& sel) {
    using namespace analysis;
    Measures m;
    // A single object brings its own rows; without a copy text, build derives one from the value
    // through copy_value.
    if (sel.size() == 1)
        for (const PropRow& r : ent_rows(*sel.front())) m.rows.push_back({r.label, r.value, std::nullopt});
    // One walk over the drawing for both the analysis and the warnings.
    const std::vector<Selected> picked = detail::selection(doc, IdMask(doc, sel));
    const Analysis a = analyze_of(picked);
    // Set before the early return, so that a single closed object still gets its mass rows
    // although the rows below are for two or more.
    if (a.contoured) m.net_area = a.net_area;
    if (sel.size() < 2 || a.n_geo <= 0) return m;

    auto add = [&m](std::string caption, std::string value, std::optional<std::string> copy = std::nullopt) {
        m.rows.push_back({std::move(caption), std::move(value), std::move(copy)});
    };
    auto point = [](Pt p) { return fmt(p.x) + "; " + fmt(p.y); };
    add("Długość całkowita", fmt_len(a.length));
    // A skipped analysis shows its reason in place of the contour figures. If it was neither
    // skipped nor contoured, no contour rows appear.
    if (a.skipped) {
        add("Kontury", "analiza pominięta — " + *a.skipped);
    } else if (a.contoured) {
        std::string contours = num::int_text(a.contours) + " zamkniętych";
        if (a.open_chains > 0) contours += " · otwartych: " + num::int_text(a.open_chains);
        add("Kontury", contours);
        if (a.parts || a.holes) add("Detale / otwory", num::int_text(a.parts) + " / " + num::int_text(a.holes));
        if (!a.hole_groups.empty()) add("Otwory", hole_text(a.hole_groups));
        if (a.net_area > 1e-9) {
            // The value holds two figures, so the copy text is given apart: the mm² figure without
            // no-break spaces. Dividing by 1e6 turns mm² into m²: 9921.46 becomes 0.00992146,
            // shown as "0,0099".
            add("Pole netto", fmt_area(a.net_area) + " (" + fmt(a.net_area / 1e6, 4) + " m²)",
                qstr(fmt(a.net_area)).remove(NBSP).toStdString());
        }
        if (a.outer_len > 1e-9) add("Obwód zewn.", fmt_len(a.outer_len));
        if (a.inner_len > 1e-9) add("Kontury wewn.", fmt_len(a.inner_len));
        add("Przebicia", num::int_text(a.pierces));
        if (a.centroid) add("Środek ciężk.", point(*a.centroid));
        try {
            m.warnings = warnings_of(picked);
        } catch (const std::exception&) {  // a failure of the check only drops the warnings
            m.warnings.clear();
        }
    }
    // Outside the contour branch, so the centre of the box can appear for a skipped analysis too.
    if (a.center) add("Środek gabar.", point(*a.center));
    if (a.hidden && *a.hidden > 0)
        add("Uwaga", "na ukrytych warstwach: " + num::int_text(*a.hidden) + " (pominięte w konturach)");
    return m;
}

// ---- copy label ------------------------------------------------------------

CopyLabel::CopyLabel(const QString& text, const QString& copy, QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
    setStyleSheet("font-weight: bold;");
    setCursor(Qt::PointingHandCursor);
    setToolTip(qstr(TIP));
    set_copy(text, copy);
}

// Text and clipboard form change together; otherwise a click after a new mass would copy the old
// one.
void CopyLabel::set_copy(const QString& text, const QString& copy) {
    setText(text);
    copy_ = copy;
}

void CopyLabel::mousePressEvent(QMouseEvent* e) {
    // Other buttons keep the label's usual handling; a left click ends here.
    if (e->button() != Qt::LeftButton) return QLabel::mousePressEvent(e);
    QApplication::clipboard()->setText(copy_);
    QToolTip::showText(e->globalPosition().toPoint(), "Skopiowano: " + copy_, this);
}

// ---- section ---------------------------------------------------------------

MeasureSection::MeasureSection(QVBoxLayout* area, widgets::WheelFilter* wheel) : area_(area), wheel_(wheel) {}

// Reads the settings at each call, so the field, the mass and the copied text agree on one figure.
double MeasureSection::stored_thickness() {
    const auto s = widgets::open_settings();
    const std::optional<double> t = parse_number(s->value(THICKNESS_KEY).toString().toStdString());
    return t && *t > 0.0 ? *t : DEFAULT_THICKNESS;
}

// Takes the first item until none is left. Deleting a layout item leaves its widget alive, so the
// two are disposed of separately.
void MeasureSection::clear() {
    while (QLayoutItem* item = area_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Gone from the page at once; deleted once the current event is done
            // (a clear may come from a handler of one of these widgets).
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // Reset only after the loop: hiding a focused thickness field can fire editingFinished, whose
    // handler dereferences thickness_. The reset is still needed, as the widgets live on until
    // their deferred deletion and the QPointers would not be null yet.
    net_area_ = 0.0;
    mass_kg_ = 0.0;
    mass_ = nullptr;
    material_ = nullptr;
    thickness_ = nullptr;
    copy_button_ = nullptr;
    copy_lines_.clear();
    values_.clear();
}

void MeasureSection::build(const Document& doc, const std::vector<const Entity*>& sel, const Box& box,
                           const QString& heading) {
    clear();
    // Runs after clear(), so if the analysis throws, the area is left empty rather than showing
    // the previous selection.
    const Measures m = measure(doc, sel);
    // An object with a net area but no rows still gets a section; with neither, not even the title
    // is added.
    if (m.rows.empty() && m.net_area <= 1e-9) return;

    auto* title = new QLabel("Pomiary");
    title->setStyleSheet("font-weight: bold; color: #C8410A;");
    area_->addWidget(title);

    copy_lines_ << plain_heading(heading)
                << "Gabaryt: " + qstr(fmt_number(box.xmax - box.xmin)) + " × " + qstr(fmt_number(box.ymax - box.ymin));

    if (!m.rows.empty()) {
        auto* rows = new QWidget;
        QGridLayout* g = grid_of(rows, 0);
        int r = 0;
        for (const MeasureRow& row : m.rows) {
            const QString caption = qstr(row.caption), value = qstr(row.value);
            g->addWidget(caption_label(caption, Qt::AlignRight | Qt::AlignTop), r, 0);
            auto* v = new CopyLabel(value, qstr(row.copy ? *row.copy : copy_value(row.value)));
            v->setProperty("key", caption);  // found by its caption (the window driver's "@key")
            g->addWidget(v, r++, 1);
            // Kept without the colon that the shown caption carries, as value_label compares with
            // the bare caption.
            values_.emplace_back(caption, v);
            copy_lines_ << blanks(caption + ": " + value);
        }
        area_->addWidget(rows);
    }

    if (m.net_area > 1e-9) {
        // Must come first: add_mass_rows ends with update_mass, which reads net_area_.
        net_area_ = m.net_area;
        add_mass_rows();
    }

    if (!m.warnings.empty()) {
        QStringList lines;
        for (const std::string& w : m.warnings) {
            // The label is rich text because of its tags, so a "<" in a warning has to be escaped;
            // the clipboard line takes the warning as it is.
            lines << qstr(w).toHtmlEscaped();
            copy_lines_ << "Uwaga: " + qstr(w);
        }
        auto* warn = new QLabel("<b>Uwaga:</b><br>" + lines.join("<br>"));
        warn->setWordWrap(true);
        warn->setStyleSheet("color: #C0392B;");
        area_->addWidget(warn);
    }

    copy_button_ = new QPushButton("Kopiuj pomiary");
    copy_button_->setToolTip("Cała sekcja „Pomiary” do schowka jako tekst (np. do maila albo arkusza)");
    // A click leaves the keyboard focus where it was, for instance in the thickness field.
    copy_button_->setFocusPolicy(Qt::NoFocus);
    // The section is no QObject, so the button itself is the context and the connection ends with
    // it.
    QObject::connect(copy_button_, &QPushButton::clicked, copy_button_, [this] { copy_all(); });
    area_->addWidget(copy_button_, 0, Qt::AlignLeft);
}

void MeasureSection::add_mass_rows() {
    auto* rows = new QWidget;
    QGridLayout* g = grid_of(rows, 4);
    const Qt::Alignment cap = Qt::AlignRight | Qt::AlignVCenter;

    material_ = new QComboBox;
    // Named, so that the page's rebuild gives it back the focus it had.
    material_->setObjectName("props_material");
    wheel_->install_on(material_);
    const auto s = widgets::open_settings();
    const QString chosen = s->value(MATERIAL_KEY).toString();
    int current = 0;
    for (const auto& mat : analysis::MATERIALS) {
        // The count before adding is the index this material is about to get. A stored name that
        // matches none leaves the first material chosen.
        if (qstr(mat.name) == chosen) current = material_->count();
        material_->addItem(qstr(mat.name) + " (" + qstr(analysis::ftrim(mat.density, 2)) + " g/cm³)", mat.density);
    }
    // Done before the signal is connected below, so restoring the choice does not write the
    // settings again.
    material_->setCurrentIndex(current);
    material_->setToolTip("Materiał do obliczenia masy (zapamiętywany)");
    g->addWidget(caption_label("Materiał", cap), 0, 0);
    g->addWidget(material_, 0, 1);

    auto* thick_row = new QWidget;
    auto* h = new QHBoxLayout(thick_row);
    h->setContentsMargins(0, 0, 0, 0);
    thickness_ = new QLineEdit(qstr(analysis::ftrim(stored_thickness(), 3)));
    thickness_->setFixedWidth(60);
    thickness_->setAlignment(Qt::AlignRight);
    thickness_->setToolTip("Grubość blachy [mm] — Enter = przelicz (zapamiętywana)");
    widgets::value_field(*thickness_, "Grubość");
    h->addWidget(thickness_);
    h->addWidget(new QLabel("mm"));
    h->addStretch(1);
    g->addWidget(caption_label("Grubość", cap), 1, 0);
    g->addWidget(thick_row, 1, 1);

    mass_ = new CopyLabel({}, {});
    mass_->setProperty("key", "Masa");
    mass_->setToolTip("Pole netto × grubość × gęstość · klik — kopiuj do schowka");
    g->addWidget(caption_label("Masa", cap), 2, 0);
    g->addWidget(mass_, 2, 1);
    area_->addWidget(rows);

    QObject::connect(material_, &QComboBox::currentIndexChanged, material_, [this](int i) {
        // The combo was filled in the order of MATERIALS, so its index serves for the table; -1
        // means no choice.
        if (i < 0 || i >= static_cast<int>(analysis::MATERIALS.size())) return;
        widgets::open_settings()->setValue(MATERIAL_KEY, qstr(analysis::MATERIALS[static_cast<std::size_t>(i)].name));
        update_mass();
    });
    QObject::connect(thickness_, &QLineEdit::editingFinished, thickness_, [this] {
        // Zero, negative or unreadable input is not stored, and the field goes back to the stored
        // figure: "0" typed over a stored 3 shows 3 again.
        if (const std::optional<double> t = parse_number(thickness_->text().toStdString()); t && *t > 0.0)
            widgets::open_settings()->setValue(THICKNESS_KEY, *t);
        // After Enter the field keeps the focus: the next thickness typed
        // replaces this one.
        widgets::show_value(*thickness_, qstr(analysis::ftrim(stored_thickness(), 3)));
        update_mass();
    });
    update_mass();
}

void MeasureSection::update_mass() {
    if (!mass_ || !material_) return;
    mass_kg_ = analysis::mass_kg(net_area_, stored_thickness(), material_->currentData().toDouble());
    const std::string text = mass_text(mass_kg_);
    mass_->set_copy(qstr(text), qstr(copy_value(text)));
}

// The first row wins if a caption occurs twice. "Masa" is not among these rows; mass_label() gives
// it.
CopyLabel* MeasureSection::value_label(const QString& caption) const {
    for (const auto& [c, label] : values_)
        if (c == caption) return label;
    return nullptr;
}

// The mass line is made afresh from the present choice and comes last, after the warnings,
// although the page shows the mass above them. The final blanks() also covers the no-break spaces
// in that line.
QString MeasureSection::copy_text() const {
    QStringList lines = copy_lines_;
    if (mass_ && material_)
        lines << "Materiał: " + material_->currentText() + " · grubość " +
                     qstr(analysis::ftrim(stored_thickness(), 3)) + " mm · masa " + qstr(analysis::fmt(mass_kg_, 3)) +
                     " kg";
    return blanks(lines.join('\n'));
}

void MeasureSection::copy_all() {
    QApplication::clipboard()->setText(copy_text());
    QToolTip::showText(QCursor::pos(), "Skopiowano pomiary do schowka");
}

}  // namespace vm::props
