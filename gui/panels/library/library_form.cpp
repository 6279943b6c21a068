// The library page's form of the chosen family, the part it makes, the
// preview with its info and error lines, and the insertion with its name.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <variant>

#include "core/geom/num.h"
#include "core/library/families.h"
#include "core/services/path_utf8.h"
#include "gui/panels/library/library_panel.h"
#include "gui/panels/library/render_thumb.h"
#include "gui/widgets/qtext.h"

namespace vm::panels {

namespace {

// The height of the preview's picture; its width follows the page.
constexpr int PREVIEW_H = 166;
// Floor for the picture's width: a label 100 px wide gives max(120, 96) = 120, so a label not yet
// laid out or squeezed never asks the renderer for a zero or negative width.
constexpr int PREVIEW_MIN_W = 120;

// A choice ('c') is shown by its own text; every other kind is read as a number and formatted by
// short_number.
QString value_text(const library::Param& p, const library::Values& v) {
    if (p.kind == 'c') return qstr(library::text_of(v, p.key));
    return short_number(library::number_of(v, p.key));
}

}  // namespace

QString short_number(double v) { return QString::fromStdString(num::shown(v, 2)); }

// The defaults are laid down first and the given values over them, so an incomplete map still
// yields a full name. With parameters 10, an 'i' count of 4, and 50, the name becomes "name
// (10×50)".
QString insert_name(const library::LibItem& item, const library::Values& values) {
    library::Values v = item.defaults();
    for (const auto& [k, x] : values) v[k] = x;
    QStringList shown;
    const std::size_t n = std::min<std::size_t>(3, item.params.size());
    // A skipped 'i' parameter still uses up one of the three places, so a fourth parameter never
    // moves up into the name.
    for (std::size_t i = 0; i < n; ++i)
        if (item.params[i].kind != 'i') shown.push_back(value_text(item.params[i], v));
    QString name = qstr(item.name);
    if (shown.isEmpty()) return name;
    while (shown.size() > 2) shown.removeLast();
    return name + " (" + shown.join(QChar(0x00D7)) + ")";
}

// Null means no selection, a selection of another kind, or a key absent from the built-in table.
// With a selection present, current_entities and update_preview take null as the sign to follow
// the file path. The pointer belongs to the table, not to the caller.
const library::LibItem* LibraryPanel::family() const {
    if (!sel_ || sel_->kind != "b") return nullptr;
    const auto& all = library::BUILTIN_BY_KEY();
    const auto it = all.find(sel_->value.toStdString());
    return it == all.end() ? nullptr : it->second;
}

// removeRow deletes the row's widgets, so the pointers in inputs_ dangle until it is cleared;
// nothing may look up an input between the two steps.
void LibraryPanel::clear_form() {
    while (form_->rowCount() > 0) form_->removeRow(0);
    inputs_.clear();
}

// The timer is stopped first so that a delay started by an earlier edit can't fire after the page
// has been emptied.
void LibraryPanel::show_nothing() {
    timer_->stop();
    preview_->setPixmap(QPixmap());
    preview_->setText(qstr(LIB_PICK));
    info_->clear();
    error_->hide();
}

// Rows are only appended, so the form must be empty beforehand, or keys would appear twice. Each
// input gets its default before its signal is connected; filling the form therefore doesn't start
// the timer, only later changes do.
void LibraryPanel::build_form() {
    const library::LibItem* item = family();
    if (!item) return;
    const library::Values def = item->defaults();
    for (const library::Param& p : item->params) {
        QWidget* w = nullptr;
        if (p.kind == 'c') {
            auto* c = new QComboBox(form_box_);
            for (const std::string& ch : p.choices) c->addItem(qstr(ch));
            c->setCurrentText(qstr(library::text_of(def, p.key)));
            connect(c, &QComboBox::currentIndexChanged, this, [this] { timer_->start(); });
            w = c;
        } else if (p.kind == 'i') {
            auto* s = new QSpinBox(form_box_);
            // The range has to precede the value: a fresh QSpinBox stops at 99 and would clamp a
            // default of 150.
            s->setRange(static_cast<int>(p.minv), LIB_INT_MAX);
            s->setValue(static_cast<int>(library::number_of(def, p.key)));
            connect(s, &QSpinBox::valueChanged, this, [this] { timer_->start(); });
            w = s;
        } else {
            auto* s = new QDoubleSpinBox(form_box_);
            s->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
            // Decimals come before range and value, because QDoubleSpinBox rounds both to the
            // precision in force when they are set.
            s->setDecimals(2);
            s->setRange(p.minv, LIB_FLOAT_MAX);
            s->setValue(library::number_of(def, p.key));
            // Typing counts once it is finished; arrows and steps at once.
            s->setKeyboardTracking(false);
            connect(s, &QDoubleSpinBox::valueChanged, this, [this] { timer_->start(); });
            w = s;
        }
        if (!p.tip.empty()) w->setToolTip(qstr(p.tip));
        w->setProperty("key", qstr(p.key));
        form_->addRow(qstr(p.label) + ":", w);
        inputs_.emplace_back(qstr(p.key), w);
    }
}

// The widget's type decides the stored type: text for a combo box, long long for a whole number,
// double otherwise. A key whose input is null or of another type is left out of the map, since
// qobject_cast then gives null in all three branches.
library::Values LibraryPanel::values() const {
    library::Values v;
    const library::LibItem* item = family();
    if (!item) return v;
    for (const library::Param& p : item->params) {
        const QWidget* w = input(qstr(p.key));
        if (const auto* c = qobject_cast<const QComboBox*>(w))
            v[p.key] = c->currentText().toStdString();
        else if (const auto* s = qobject_cast<const QSpinBox*>(w))
            v[p.key] = static_cast<long long>(s->value());
        else if (const auto* d = qobject_cast<const QDoubleSpinBox*>(w))
            v[p.key] = d->value();
    }
    return v;
}

namespace {

// The point of the part that `mode` puts at the origin (library::rebase),
// without moving the part.
Pt base_point(const library::Part& part, std::string_view mode) {
    // A part without a bounding box has no centre or corner, so the origin serves for every mode.
    // Otherwise a box from (0, 0) to (100, 40) gives (50, 20) for the centre, and an unrecognised
    // mode falls through to the origin.
    const std::optional<Box> b = library::bbox_of(part);
    if (!b) return {0, 0};
    if (mode == library::INSERT_CENTER) return {(b->xmin + b->xmax) / 2, (b->ymin + b->ymax) / 2};
    if (mode == library::INSERT_LOWER_LEFT) return {b->xmin, b->ymin};
    return {0, 0};
}

}  // namespace

// The outcome is an error, the loading flag, or entities, and callers must test the first two
// before using the entities. The parts returned are freshly built or cloned, so the caller may
// keep or change them.
LibraryPanel::Current LibraryPanel::current_entities() {
    Current out;
    if (!sel_) {
        out.error = qstr(LIB_NOTHING);
        return out;
    }
    library::Part part;
    if (const library::LibItem* item = family()) {
        out.name = qstr(item->name);
        const library::Values v = values();
        if (const auto msg = library::validate(*item, v)) {
            out.error = qstr(*msg);
            return out;
        }
        part = library::build(*item, v);
    } else {
        const std::filesystem::path path = path_utf8::fs_path(sel_->value.toStdString());
        out.name = QString::fromStdString(path_utf8::utf8_path(path.stem()));
        const FilePart f = file_part();
        // Loading is tested before the empty check; otherwise a file still being read could be
        // reported as having no content.
        if (f.loading) {
            out.loading = true;
            return out;
        }
        if (f.error) {
            out.error = f.error;
            return out;
        }
        if (!f.part || f.part->empty()) {
            out.error = qstr(LIB_EMPTY_FILE);
            return out;
        }
        // Clones with their sources' ids: the kept part is never handed out.
        part.reserve(f.part->size());
        for (const EntityPtr& e : *f.part) {
            EntityPtr c = e->clone();
            c->id = e->id;
            part.push_back(std::move(c));
        }
    }
    const std::string mode = base_->currentText().toStdString();
    // rebase shifts the entities in place, which is fine here because this list is a local one.
    // The default mode keeps the coordinates as built or read.
    if (mode != library::INSERT_DEFAULT) library::rebase(part, mode);
    out.entities = std::move(part);
    return out;
}

void LibraryPanel::update_preview() {
    if (!sel_) return;
    // The part as read or built, and where the chosen insertion point lies
    // on it: a DXF part is drawn as kept, never copied for a picture.
    library::Part built;
    const library::Part* part = nullptr;
    std::optional<QString> error;
    if (const library::LibItem* item = family()) {
        const library::Values v = values();
        if (const auto msg = library::validate(*item, v))
            error = qstr(*msg);
        else
            built = library::build(*item, v);
        // Set even when validation failed and the list is empty; the error branch below returns
        // before the pointer is used.
        part = &built;
    } else {
        const FilePart f = file_part();
        if (f.loading) {
            show_reading();
            return;
        }
        error = f.error;
        // The file's own error takes precedence over the empty message. Together they guarantee
        // that past the error branch the pointer is not null and the file part has entities.
        if (!error && (!f.part || f.part->empty())) error = qstr(LIB_EMPTY_FILE);
        part = f.part;
    }
    stop_btn_->hide();
    // An error only shows its message and blocks insertion; the last picture and info line stay in
    // place.
    if (error) {
        error_->setText(*error);
        error_->show();
        insert_btn_->setEnabled(false);
        return;
    }
    error_->hide();
    insert_btn_->setEnabled(true);
    const Pt base = base_point(*part, base_->currentText().toStdString());
    const int w = std::max(PREVIEW_MIN_W, preview_->width() - 4);
    preview_->setPixmap(QPixmap::fromImage(render_thumb(*part, w, PREVIEW_H, &renderer_, true, base)));

    const library::LibItem* item = family();
    QString where = base_->currentText();
    // The default mode is replaced by words for where the origin actually lies: the family's own
    // description, or a general one for files.
    if (where == qstr(library::INSERT_DEFAULT)) where = item ? qstr(item->base) : qstr(LIB_FILE_BASE);
    const Box b = library::bbox_of(*part).value_or(Box{});
    QString html = "Gabaryt <b>" + short_number(b.xmax - b.xmin) + " × " + short_number(b.ymax - b.ymin) +
                   "</b> · obiektów: " + QString::fromStdString(num::int_text(static_cast<long long>(part->size()))) +
                   " · wstawienie: <span style=\"color:#C8410A\">✚</span> " + where.toHtmlEscaped();
    // The info line is rich text, so a tip containing "<" has to be escaped or it would be read as
    // markup.
    if (item && !item->tip.empty()) html += "<br><i>" + qstr(item->tip).toHtmlEscaped() + "</i>";
    info_->setText(html);
}

// The part is made again from the inputs instead of being taken from the preview, so an edit whose
// delayed redraw is still pending is already included, and validation runs again.
void LibraryPanel::insert_current() {
    Current cur = current_entities();
    if (cur.loading) {
        // Inserted once the file is read (unless another row is chosen).
        insert_pending_ = true;
        show_reading();
        return;
    }
    if (cur.error) {
        error_->setText(*cur.error);
        error_->show();
        return;
    }
    if (!cur.entities || cur.entities->empty()) return;
    const library::LibItem* item = family();
    // A family's name carries its dimensions, while a file part goes by its file name without the
    // extension.
    const QString name = item ? insert_name(*item, values()) : cur.name;
    emit insert_requested(*cur.entities, name);
}

}  // namespace vm::panels
