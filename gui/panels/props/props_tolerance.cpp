// The tolerance rows of a selection of dimensions (no leaders): the kind for
// all of them, and for one dimension of a kind with values its deviations.
// Each choice is one undo step of the dimension input's `set_tolerance`,
// whose message goes to the status bar.
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

#include "core/model/dimension.h"
#include "core/model/keys.h"
#include "engine/commands/state_cmds.h"
#include "gui/panels/props/props_panel.h"
#include "gui/widgets/qtext.h"
#include "gui/widgets/value_field.h"
#include "gui/widgets/wheel_filter.h"

namespace vm {

namespace {

const QString TOL_TIP = "Tolerancja wymiaru wg PN-EN ISO 129-1. Wysokość odchyłek ustawisz w Stylu wymiarowania.";
const QString SYM_TIP = "Pole tolerancji symetrycznej, np. 0,1 → 50 ±0,1";
const QString DEV_TIP =
    "Odchyłka ze znakiem, np. +0,2 albo -0,1 (zero bez znaku). Górna musi być większa od dolnej — jeśli wpiszesz "
    "odwrotnie, program je zamieni.";
const QString LIMITS_TIP = " Wymiary graniczne liczę od wartości wymiaru: 50 i +0,2 / -0,1 → 50,2 i 49,9.";
const QString NOT_A_NUMBER = "To nie jest liczba — wpisz np. 0,1 albo -0,05.";

}  // namespace

}  // namespace vm

namespace vm::panels {

// Expects a selection that is not empty and holds dimensions only: `front()` and the unchecked
// casts rely on it, and the rows of a single dimension read `doc` without a test. The handlers
// below capture `dims`, a copy of the selection's pointers, so they don't depend on what `sel_`
// holds by the time they run.
void PropertiesPanel::add_tolerance_rows() {
    std::vector<EntityPtr> dims = sel_;
    auto kind_of = [](const EntityPtr& e) { return static_cast<const Dimension&>(*e).tol; };
    const TolKind k0 = kind_of(dims.front());
    const bool one_kind = std::all_of(dims.begin(), dims.end(), [&](const EntityPtr& e) { return kind_of(e) == k0; });

    auto* kinds = new QComboBox;
    kinds->setObjectName("props_tolerance");
    wheel_->install_on(kinds);
    kinds->setToolTip(TOL_TIP);
    // Added without data and before the kinds, so it sits at index 0 and the handler knows it by
    // its invalid key.
    if (!one_kind) kinds->addItem("*różne*");
    for (const auto& row : dimstyle::TOL_KINDS) {
        kinds->addItem(qstr(row.label), qstr(row.key));
        if (one_kind && row.value == k0) kinds->setCurrentIndex(kinds->count() - 1);
    }
    if (!one_kind) kinds->setCurrentIndex(0);
    // `activated` comes only from the user's choice, not from `setCurrentIndex`, so filling the
    // box above pushes no step.
    connect(kinds, &QComboBox::activated, this, [this, kinds, dims](int i) {
        const QVariant key = kinds->itemData(i);
        if (!key.isValid() || !doc) return;  // "*różne*" changes nothing
        const std::optional<TolKind> kind = from_key<TolKind>(key.toString().toStdString());
        if (!kind) return;
        // Keeps only the dimensions whose very object still stands in the drawing under its id.
        // One that was removed or replaced since the rows were built is passed over, because its
        // captured values may be out of date.
        std::vector<EntityPtr> present;
        for (const EntityPtr& d : dims)
            if (doc->entities.get(d->id) == d.get()) present.push_back(d);
        status(qstr(set_tolerance(*doc, pusher(), present, *kind)));
    });
    add_row("Tolerancja", kinds);

    if (dims.size() != 1) return;
    const auto& dim = static_cast<const Dimension&>(*dims.front());
    const bool comma = doc->dim_style ? doc->dim_style->comma : true;
    const double up = dim.tol_up, low = dim.tol_low;

    // One deviation typed; the other is passed as it is.
    auto value_row = [&](const QString& caption, const QString& text, const QString& tip, bool upper) {
        auto* edit = new QLineEdit(text);
        edit->setAlignment(Qt::AlignRight);
        edit->setToolTip(tip);
        const EntityPtr d = dims.front();
        // `text` is the value as the row was built, put back when the input can't be parsed. A
        // parsed value goes to `set_tolerance` with the other deviation taken from the dimension
        // itself, not from the other field, so that one loses nothing to the rounding of its
        // display.
        connect(edit, &QLineEdit::returnPressed, this, [this, edit, text, d, upper] {
            const std::optional<double> v = dimstyle::parse_tol(edit->text().toStdString());
            if (!v) {
                widgets::show_value(*edit, text);
                status(NOT_A_NUMBER);
                return;
            }
            if (!doc || doc->entities.get(d->id) != d.get()) return;
            const auto& dd = static_cast<const Dimension&>(*d);
            status(qstr(set_tolerance(*doc, pusher(), {d}, dd.tol, upper ? *v : dd.tol_up, upper ? dd.tol_low : *v)));
        });
        widgets::value_field(*edit, caption);
        add_row(caption, edit);
    };
    switch (dim.tol) {
        case TolKind::Sym: {
            // A symmetric tolerance is shown without sign from `tol_up` alone: -0.1 appears as
            // 0,1. The typed value goes in as the upper deviation, with the stored `tol_low`
            // beside it.
            const double a = std::fabs(up);
            value_row("Wartość ±", qstr(dimstyle::fmt_value(a, dimstyle::needed_decimals(a), comma, true)), SYM_TIP,
                      true);
            break;
        }
        case TolKind::Dev:
        case TolKind::Limits: {
            // Both deviations are written with the larger number of decimals of the two, so they
            // line up: where 0.2 needs one and 0.05 needs two, both fields show two.
            const int d = std::max(dimstyle::needed_decimals(std::fabs(up)), dimstyle::needed_decimals(std::fabs(low)));
            const QString tip = dim.tol == TolKind::Limits ? DEV_TIP + LIMITS_TIP : DEV_TIP;
            value_row("Górna odchyłka", qstr(dimstyle::fmt_signed(up, d, comma)), tip, true);
            value_row("Dolna odchyłka", qstr(dimstyle::fmt_signed(low, d, comma)), tip, false);
            break;
        }
        // These kinds get no deviation fields. They are listed instead of using a `default`, so a
        // compiler that checks enum switches can point here when a kind is added.
        case TolKind::None:
        case TolKind::Ref:
        case TolKind::Basic: break;
    }
}

}  // namespace vm::panels
