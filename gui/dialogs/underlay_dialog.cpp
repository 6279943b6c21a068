/*
 * Edits copies of the underlays through one set of fields, with index_ telling which copy they
 * show. The constructor fills copies_, builds the widgets and connects them; after that, a change
 * of list row goes through show_copy, which loads that copy into the fields, and a change of field
 * goes back into it. Width, height and dpi are three views of the one stored width, so editing one
 * of them rewrites the other two through refresh_size. loading_ is shared by all of this and
 * separates values set by code from values entered by the user. Ticking removal only records an
 * index, and result_states leaves those copies out at the end.
 */
#include "gui/dialogs/underlay_dialog.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/wheel_filter.h"

namespace vm::dialogs {

namespace {

// Limits what the fields can show, not what a copy may hold. A copy beyond the limit is shown
// clamped, but keeps its own value until the user edits that field.
constexpr double COORD_LIMIT = 10'000'000.0;
constexpr int SPIN_MIN_WIDTH = 130;

constexpr const char* DPI_TIP = "Rozdzielczość skanu — dla skanu 1:1 wpisz dpi skanera, wymiar przeliczy się sam";
constexpr const char* HINT =
    "Prawdziwy wymiar najprościej ustawić poleceniem <b>PK</b> (Kalibruj): dwa punkty na obrazie i ich "
    "prawdziwa odległość. <b>PP</b> — przesuń podkład dwoma kliknięciami.";

// A spin box that commits only on Enter, on losing the focus or on a step.
QDoubleSpinBox* spin(QWidget* parent, const char* name, double lo, double hi, int decimals, const QString& suffix) {
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(name);
    s->setDecimals(decimals);  // before the range, which is rounded to the decimals
    s->setRange(lo, hi);
    s->setSuffix(suffix);
    // With tracking on, typing 250 as a width would run the handler for 2, 25 and 250, and the
    // other size fields would be recalculated at each key.
    s->setKeyboardTracking(false);
    s->setMinimumWidth(SPIN_MIN_WIDTH);
    return s;
}

// The label shows rich text, so the path is escaped: a folder name with & or < would otherwise be
// read as markup. The file's existence is checked anew each time a copy is shown.
QString file_text(const Underlay& u) {
    const QString path = QString::fromStdString(u.path);
    QString t = path.toHtmlEscaped() + "<br>" + QString::number(u.px_w) + " × " + QString::number(u.px_h) + " px";
    if (!QFileInfo::exists(path)) t += "  <span style='color:#B03A1A'>— plik nie istnieje</span>";
    return t;
}

}  // namespace

// One inch is 25.4 mm, so 2480 px across 210 mm gives 2480 × 25.4 / 210 ≈ 300 dpi. The lower bound
// on the width keeps a zero or negative one from dividing by zero or giving a negative result.
double UnderlayDialog::dpi_of(const Underlay& u) { return u.px_w * 25.4 / std::max(u.width, 1e-9); }

UnderlayDialog::UnderlayDialog(const std::vector<Underlay>& underlays, QWidget* parent, const QString& title, int index)
    : QDialog(parent) {
    // Copies through the state form, as the undo command will rebuild them.
    for (const Underlay& u : underlays) copies_.push_back(Underlay::from_state(u.state()).value_or(u));
    // An index out of range selects the nearest copy. With no copies it stays 0, which current()
    // and cur() turn into null because 0 is not below the size.
    index_ = copies_.empty() ? 0 : std::clamp(index, 0, int(copies_.size()) - 1);

    setWindowTitle(title);
    setMinimumWidth(460);
    auto* v = new QVBoxLayout(this);

    list_ = new QListWidget(this);
    list_->setObjectName("underlays");
    for (const Underlay& u : copies_) {
        auto* item = new QListWidgetItem(QFileInfo(QString::fromStdString(u.path)).fileName(), list_);
        item->setData(Qt::UserRole, QString::fromStdString(u.path));
    }
    list_->setVisible(copies_.size() > 1);
    v->addWidget(list_);

    file_ = new QLabel(this);
    file_->setObjectName("file");
    file_->setTextFormat(Qt::RichText);
    file_->setWordWrap(true);
    file_->setStyleSheet("color:#5A5650;");
    v->addWidget(file_);

    auto* form = new QFormLayout;
    x_ = spin(this, "x", -COORD_LIMIT, COORD_LIMIT, 3, " mm");
    y_ = spin(this, "y", -COORD_LIMIT, COORD_LIMIT, 3, " mm");
    auto* corner = new QHBoxLayout;
    corner->addWidget(new QLabel("X", this));
    corner->addWidget(x_);
    corner->addWidget(new QLabel("Y", this));
    corner->addWidget(y_);
    form->addRow("Lewy dolny róg:", corner);

    width_ = spin(this, "width", 0.001, COORD_LIMIT, 3, " mm");
    height_ = spin(this, "height", 0.001, COORD_LIMIT, 3, " mm");
    auto* size = new QHBoxLayout;
    size->addWidget(width_);
    size->addWidget(new QLabel("×", this));
    size->addWidget(height_);
    form->addRow("Szerokość × wysokość:", size);

    dpi_ = spin(this, "dpi", 1, 20000, 1, " dpi");
    dpi_->setToolTip(DPI_TIP);
    form->addRow("Rozdzielczość:", dpi_);
    rotation_ = spin(this, "rotation", -360, 360, 2, "°");
    form->addRow("Obrót:", rotation_);

    opacity_ = new QSlider(Qt::Horizontal, this);
    opacity_->setObjectName("opacity");
    opacity_->setRange(5, 100);
    percent_ = new QLabel(this);
    percent_->setObjectName("opacity_label");
    percent_->setMinimumWidth(40);
    auto* see = new QHBoxLayout;
    see->addWidget(opacity_, 1);
    see->addWidget(percent_);
    form->addRow("Widoczność obrazu:", see);

    visible_ = new QCheckBox("Pokaż podkład", this);
    visible_->setObjectName("visible");
    form->addRow(QString(), visible_);
    v->addLayout(form);

    auto* hint = new QLabel(HINT, this);
    hint->setTextFormat(Qt::RichText);
    hint->setWordWrap(true);
    hint->setStyleSheet("color:#8A8680; font-size:10px;");
    v->addWidget(hint);

    remove_ = new QCheckBox("Usuń ten podkład z rysunku", this);
    remove_->setObjectName("remove");
    remove_->setStyleSheet("color:#B03A1A;");
    v->addWidget(remove_);

    v->addWidget(widgets::ok_cancel(this).box);

    auto* wheel = new widgets::WheelFilter(this);
    wheel->install_on(list_);
    for (QWidget* w : std::initializer_list<QWidget*>{x_, y_, width_, height_, dpi_, rotation_, opacity_})
        wheel->install_on(w);

    // Edits go into the current copy, never while a copy is being shown.
    auto edit = [this](auto&& f) {
        // Returns a slot that takes its value as auto, so one wrapper serves the double and the
        // bool signals. The function f is captured by copy because the slot outlives this
        // constructor.
        return [this, f](auto value) {
            if (loading_) return;
            if (Underlay* u = current()) f(*u, value);
        };
    };
    connect(x_, &QDoubleSpinBox::valueChanged, this, edit([](Underlay& u, double v) { u.x = v; }));
    connect(y_, &QDoubleSpinBox::valueChanged, this, edit([](Underlay& u, double v) { u.y = v; }));
    connect(rotation_, &QDoubleSpinBox::valueChanged, this, edit([](Underlay& u, double v) { u.rotation = v; }));
    connect(visible_, &QCheckBox::toggled, this, edit([](Underlay& u, bool on) { u.visible = on; }));
    connect(width_, &QDoubleSpinBox::valueChanged, this, edit([this](Underlay& u, double w) {
                u.width = w;
                refresh_size(false, true, true);
            }));
    connect(height_, &QDoubleSpinBox::valueChanged, this, edit([this](Underlay& u, double h) {
                // Height is not stored but turned into a width by the pixel proportions: 297 mm
                // for an image of 2480 × 3508 px gives 297 × 2480 / 3508 ≈ 209.966 mm. The lower
                // bound of 1 avoids a division by zero for an image without a pixel height.
                u.width = h * u.px_w / std::max(u.px_h, 1);
                refresh_size(true, false, true);
            }));
    connect(dpi_, &QDoubleSpinBox::valueChanged, this, edit([this](Underlay& u, double d) {
                if (d <= 0) return;
                // The inverse of dpi_of: 2480 px at 300 dpi gives 2480 × 25.4 / 300 ≈ 209.973 mm.
                u.width = u.px_w * 25.4 / d;
                refresh_size(true, true, false);
            }));
    connect(opacity_, &QSlider::valueChanged, this, [this](int value) {
        // The label is set before the loading_ check, so it follows the slider when a copy is
        // being shown too; only the write into the copy is held back.
        percent_->setText(QString::number(value) + "%");
        if (loading_) return;
        if (Underlay* u = current()) u->opacity = value / 100.0;
    });
    connect(remove_, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_ || copies_.empty()) return;
        // Only the index is noted. copies_ keeps its size, so the indices in removed_ stay valid
        // and unticking brings the copy back with its edits.
        if (on)
            removed_.insert(index_);
        else
            removed_.erase(index_);
    });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { show_copy(row); });

    if (copies_.empty()) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{x_, y_, width_, height_, dpi_, rotation_, opacity_, visible_, remove_})
            w->setEnabled(false);
    } else {
        // Selecting the row would otherwise call show_copy through the connection above, and the
        // call at the end of the constructor would repeat it.
        const QSignalBlocker block(list_);
        list_->setCurrentRow(index_);
    }
    show_copy(index_);
}

// The pointer leads into copies_, which is not resized after the constructor, so it stays good
// while the dialog lives.
Underlay* UnderlayDialog::current() {
    if (index_ < 0 || index_ >= int(copies_.size())) return nullptr;
    return &copies_[std::size_t(index_)];
}

const Underlay* UnderlayDialog::cur() const {
    if (index_ < 0 || index_ >= int(copies_.size())) return nullptr;
    return &copies_[std::size_t(index_)];
}

void UnderlayDialog::show_copy(int index) {
    if (index < 0 || index >= int(copies_.size())) return;
    index_ = index;
    const Underlay& u = copies_[std::size_t(index)];
    // Each setValue may emit valueChanged with a value rounded to the field's decimals or clamped
    // to its range. Without the flag, merely looking at a copy would store those altered values in
    // it.
    loading_ = true;
    file_->setText(file_text(u));
    x_->setValue(u.x);
    y_->setValue(u.y);
    width_->setValue(u.width);
    height_->setValue(u.height());
    dpi_->setValue(dpi_of(u));
    rotation_->setValue(u.rotation);
    const double pct = std::round(u.opacity * 100);
    // Converting a NaN, an infinity or a huge double to int is undefined, so the first two show as
    // 100 and the rest is clamped first. The slider then applies its own range: an opacity of 0.02
    // shows as 5 %, while the copy keeps 0.02 until the slider is moved.
    opacity_->setValue(std::isfinite(pct) ? int(std::clamp(pct, -1e9, 1e9)) : 100);
    // Setting a slider to the value it already has emits nothing, so the label can't rely on the
    // signal here.
    percent_->setText(QString::number(opacity_->value()) + "%");
    visible_->setChecked(u.visible);
    remove_->setChecked(removed_.count(index) > 0);
    loading_ = false;
}

// The arguments name the fields to rewrite. The caller stores the new width first and passes false
// for the field just edited, so that the typed value isn't replaced by one converted there and
// back.
void UnderlayDialog::refresh_size(bool width, bool height, bool dpi) {
    const Underlay* u = cur();
    if (!u) return;
    // The refreshed fields must not write back into the copy.
    loading_ = true;
    if (width) width_->setValue(u->width);
    if (height) height_->setValue(u->height());
    if (dpi) dpi_->setValue(dpi_of(*u));
    loading_ = false;
}

std::vector<nlohmann::ordered_json> UnderlayDialog::result_states() const {
    std::vector<nlohmann::ordered_json> out;
    for (std::size_t i = 0; i < copies_.size(); ++i)
        if (!removed_.count(int(i))) out.push_back(copies_[i].state());
    return out;
}

}  // namespace vm::dialogs
