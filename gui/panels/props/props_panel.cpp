#include "gui/panels/props/props_panel.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <QStatusBar>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "core/services/throw_trace.h"
#include "engine/commands/state_cmds.h"
#include "engine/qt/undo_adapter.h"
#include "gui/panels/props/measure_section.h"
#include "gui/panels/props/props_fields.h"
#include "gui/widgets/qtext.h"
#include "gui/widgets/value_field.h"
#include "gui/widgets/wheel_filter.h"

namespace vm {

namespace {

QString title_html(const QString& text) {
    return "<b style=\"color: #C8410A; font-size: 13px;\">" + text.toHtmlEscaped() + "</b>";
}

QString second_line(const QString& text) {
    return "<br><span style=\"color: #5A5650;\">" + text.toHtmlEscaped() + "</span>";
}

// Takes a widget off the page at once and deletes it once the current event
// is done: a rebuild may start inside a handler of the very widget.
void drop_widget(QWidget* w) {
    if (!w) return;
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

}  // namespace

namespace props {

std::string type_counts(const std::vector<const Entity*>& sel) {
    struct Count {
        std::string_view name;
        int n = 0;
    };
    // A handful of type names: a short list searched from the last hit
    // beats any map over 100 000 entities.
    std::vector<Count> counts;  // in order of first appearance
    std::size_t last = 0;
    for (const Entity* e : sel) {
        const std::string_view name = e->type();
        if (last < counts.size() && counts[last].name == name) {
            ++counts[last].n;
            continue;
        }
        last =
            std::find_if(counts.begin(), counts.end(), [&](const Count& c) { return c.name == name; }) - counts.begin();
        if (last == counts.size()) counts.push_back({name, 0});
        ++counts[last].n;
    }
    std::stable_sort(counts.begin(), counts.end(), [](const Count& a, const Count& b) { return a.n > b.n; });
    std::string out;
    for (const Count& c : counts) out += (out.empty() ? "" : " · ") + std::string(c.name) + " ×" + num::int_text(c.n);
    return out;
}

}  // namespace props

}  // namespace vm

namespace vm::panels {

std::vector<EntityPtr> read_selection(Document& doc, const std::vector<int>& ids) {
    std::vector<EntityPtr> out;
    out.reserve(ids.size());
    for (int id : ids)
        if (EntityPtr e = doc.entities.get_ptr(id)) out.push_back(std::move(e));
    return out;
}

PropertiesPanel::PropertiesPanel(Document* doc_, QUndoStack* undo_, QWidget* parent)
    : QWidget(parent), doc(doc_), undo(undo_) {
    wheel_ = new widgets::WheelFilter(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);  // the content follows the page's width
    outer->addWidget(scroll_);

    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(8, 8, 8, 8);
    v->setSpacing(6);
    heading_ = new QLabel;
    heading_->setObjectName("props_heading");
    heading_->setWordWrap(true);
    heading_->setTextFormat(Qt::RichText);
    v->addWidget(heading_);

    form_box_ = new QWidget;
    form_ = new QFormLayout(form_box_);
    form_->setContentsMargins(0, 4, 0, 0);
    form_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    v->addWidget(form_box_);

    facts_ = new QLabel;
    facts_->setObjectName("props_facts");
    facts_->setWordWrap(true);
    facts_->setTextFormat(Qt::RichText);
    v->addWidget(facts_);

    auto* measure_box = new QWidget;
    measure_area_ = new QVBoxLayout(measure_box);
    measure_area_->setContentsMargins(0, 2, 0, 0);
    measure_area_->setSpacing(4);
    v->addWidget(measure_box);
    measure_ = std::make_unique<props::MeasureSection>(measure_area_, wheel_);

    v->addStretch(1);
    hint_ = new QLabel(qstr(HINT));
    hint_->setObjectName("props_hint");
    hint_->setWordWrap(true);
    hint_->setStyleSheet("color: #8A8680; font-size: 10px;");
    hint_->hide();
    v->addWidget(hint_);
    scroll_->setWidget(content);
    refresh({});
}

PropertiesPanel::~PropertiesPanel() = default;

PushCommand PropertiesPanel::pusher() const {
    QPointer<QUndoStack> stack = undo;
    return [stack](std::unique_ptr<Command> cmd) {
        if (stack) qt_undo::push(*stack, std::move(cmd));
    };
}

void PropertiesPanel::status(const QString& text) const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* mw = qobject_cast<QMainWindow*>(w)) {
            if (auto* bar = mw->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
                bar->showMessage(text, STATUS_MS);
            return;
        }
}

void PropertiesPanel::clear_page() {
    while (form_->rowCount() > 0) {
        const QFormLayout::TakeRowResult r = form_->takeRow(0);
        for (QLayoutItem* item : {r.labelItem, r.fieldItem}) {
            if (!item) continue;
            drop_widget(item->widget());
            delete item;
        }
    }
    facts_->clear();
    facts_->hide();
    measure_->clear();
}

void PropertiesPanel::add_row(const QString& caption, QWidget* control) {
    auto* label = new QLabel(caption + ":");
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form_->addRow(label, control);
}

QWidget* PropertiesPanel::row(const QString& caption) const {
    for (int i = 0; i < form_->rowCount(); ++i) {
        QLayoutItem* l = form_->itemAt(i, QFormLayout::LabelRole);
        QLayoutItem* f = form_->itemAt(i, QFormLayout::FieldRole);
        auto* label = l ? qobject_cast<QLabel*>(l->widget()) : nullptr;
        if (label && f && label->text() == caption + ":") return f->widget();
    }
    return nullptr;
}

QStringList PropertiesPanel::row_captions() const {
    QStringList out;
    for (int i = 0; i < form_->rowCount(); ++i)
        if (QLayoutItem* l = form_->itemAt(i, QFormLayout::LabelRole))
            if (auto* label = qobject_cast<QLabel*>(l->widget())) out << label->text().chopped(1);
    return out;
}

void PropertiesPanel::refresh(const std::vector<int>& ids) {
    // The field typed in keeps the keyboard through the rebuild after its Enter.
    const widgets::KeepFieldFocus keep(*this);
    try {
        rebuild(ids);
    } catch (const std::bad_alloc&) {
        long long n = 0;
        if (doc)
            for (int id : ids) n += doc->entities.get(id) ? 1 : 0;
        show_count(n);
    }
}

void PropertiesPanel::show_count(long long n) {
    // What a failed rebuild took goes first, so the rest has room.
    std::vector<EntityPtr>().swap(sel_);
    clear_page();
    heading_->setText(title_html("Zaznaczono: " + qstr(num::int_text(n))));
    hint_->hide();
    if (prompt) prompt(qstr(NO_MEMORY));
}

void PropertiesPanel::rebuild(const std::vector<int>& ids) {
    // The last selection goes first, so the new one has its room.
    std::vector<EntityPtr>().swap(sel_);
    if (doc) sel_ = reader(*doc, ids);
    clear_page();
    if (sel_.empty()) {
        const long long n = doc ? static_cast<long long>(doc->entities.size()) : 0;
        heading_->setText("<b>Brak zaznaczenia</b>" + second_line("Obiektów w rysunku: " + qstr(num::int_text(n))));
        hint_->hide();
        return;
    }
    hint_->show();
    std::vector<const Entity*> ents;
    ents.reserve(sel_.size());
    Box box = sel_.front()->bbox();
    for (const EntityPtr& e : sel_) {
        ents.push_back(e.get());
        const Box b = e->bbox();
        box = {std::min(box.xmin, b.xmin), std::min(box.ymin, b.ymin), std::max(box.xmax, b.xmax),
               std::max(box.ymax, b.ymax)};
    }
    if (sel_.size() == 1)
        heading_->setText(title_html(qstr(sel_.front()->type())));
    else
        heading_->setText(title_html("Zaznaczono: " + qstr(num::int_text(static_cast<long long>(sel_.size())))) +
                          second_line(qstr(props::type_counts(ents))));

    add_attr_rows();
    if (sel_.size() == 1) {
        add_field_rows(*sel_.front());
        show_facts(*sel_.front());
    }
    const bool all_dims = std::all_of(sel_.begin(), sel_.end(), [](const EntityPtr& e) {
        return e->kind() == Kind::Dimension && !static_cast<const Dimension&>(*e).is_leader();
    });
    if (all_dims) add_tolerance_rows();
    auto* size = new QLabel("<b>" + qstr(props::fmt_number(box.xmax - box.xmin)) + " × " +
                            qstr(props::fmt_number(box.ymax - box.ymin)) + "</b>");
    add_row("Gabaryt", size);
    build_measures(box);
}

void PropertiesPanel::build_measures(const Box& box) {
    std::vector<const Entity*> ents;
    ents.reserve(sel_.size());
    for (const EntityPtr& e : sel_) ents.push_back(e.get());
    try {
        measure_->build(*doc, ents, box, heading_->text());
    } catch (const std::exception& e) {  // the rest of the page stays usable; the section says what failed
        measure_->clear();
        auto* line =
            new QLabel("Pomiary: błąd obliczeń (" + QString::fromStdString(throw_trace::demangle(typeid(e).name())) +
                       ": " + QString::fromUtf8(e.what()) + ")");
        line->setWordWrap(true);
        line->setStyleSheet("color: #C0392B;");
        measure_area_->addWidget(line);
    }
}

// ---- field rows ------------------------------------------------------------

void PropertiesPanel::add_field_rows(const Entity& e) {
    const int id = e.id;
    for (const props::FieldRow& r : props::rows_of(e)) {
        auto* edit = new QLineEdit(qstr(props::shown(r, e)));
        if (!props::is_text_row(r.caption)) edit->setAlignment(Qt::AlignRight);
        const props::FieldRow* row = &r;  // rows live in static tables
        connect(edit, &QLineEdit::returnPressed, this, [this, id, row, edit] { commit_field(id, *row, edit); });
        widgets::value_field(*edit, qstr(r.caption));
        add_row(qstr(r.caption), edit);
    }
}

void PropertiesPanel::commit_field(int id, const props::FieldRow& row, QLineEdit* edit) {
    if (!doc) return;
    Entity* e = doc->entities.get(id);
    if (!e) return;
    const std::string typed = edit->text().toStdString();
    const props::Commit c = props::commit(row, *e, typed);
    switch (c.what) {
        case props::Commit::What::Nothing: return;
        case props::Commit::What::Restore:
            widgets::show_value(*edit, qstr(props::shown(row, *e)));
            if (!c.message.empty() && prompt) prompt(qstr(c.message));
            return;
        case props::Commit::What::Dim:
            status(qstr(apply_dim_input(*doc, pusher(), static_cast<Dimension&>(*e), typed, dim_drive)));
            return;
        case props::Commit::What::Push:
            if (undo)
                qt_undo::push(*undo, std::make_unique<ChangeStateCmd>(*doc, id, e->state(), c.after, row.caption));
            return;
    }
}

}  // namespace vm::panels
