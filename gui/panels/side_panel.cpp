/*
 * Keeps a row of tabs in step with a set of registered pages, and a strip of buttons that reports
 * page keys. A tab is tied to its key through the page's widget, so positions may shift freely.
 * `configure` and `show_key` change the tabs with their signals blocked and then call `refresh`
 * themselves; a tab clicked by the user reaches the same `refresh` through `currentChanged`. There
 * a temporary tab that is no longer current is dropped, the labels are set anew and `key_changed`
 * goes out. `PanelStrip` holds no pages: it turns pointing and clicking into `hovered`.
 */
#include "gui/panels/side_panel.h"

#include <QEvent>
#include <QLayoutItem>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/widgets/icons.h"
#include "gui/widgets/qtext.h"

namespace vm::panels {

namespace {

constexpr std::string_view PIN_QSS =
    "QToolButton { padding: 3px; margin: 2px 4px; border: 1px solid transparent; border-radius: 4px; }\n"
    "QToolButton:hover { background: #FDEAE0; }\n"
    "QToolButton:checked { background: #FDEAE0; color: #1A1814; border: 1px solid #F0C4AC; }\n";

constexpr std::string_view STRIP_QSS =
    "#panelstrip { background: #EEEBE4; border-left: 1px solid #D4CFC8; border-right: 1px solid #D4CFC8; }\n"
    "#panelstrip QToolButton { border: none; padding: 3px; border-radius: 4px; }\n"
    "#panelstrip QToolButton:hover, #panelstrip QToolButton:checked { background: #FDEAE0; }\n";

constexpr int TAB_ICON = 18;
constexpr int PIN_ICON = 16;
constexpr int MIN_WIDTH = 310;

// The key a strip button stands for.
constexpr const char* KEY_PROPERTY = "page_key";

}  // namespace

// ---- SidePanel ---------------------------------------------------------------

SidePanel::SidePanel(QWidget* parent) : QWidget(parent) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    tabs_ = new QTabWidget(this);
    tabs_->setDocumentMode(true);
    tabs_->setUsesScrollButtons(false);
    tabs_->tabBar()->setExpanding(false);
    tabs_->setIconSize(QSize(TAB_ICON, TAB_ICON));
    tabs_->setMinimumWidth(MIN_WIDTH);
    lay->addWidget(tabs_);

    pin_ = new QToolButton(tabs_);
    pin_->setObjectName("pin");
    pin_->setCheckable(true);
    pin_->setAutoRaise(true);
    pin_->setIconSize(QSize(PIN_ICON, PIN_ICON));
    pin_->setStyleSheet(qstr(PIN_QSS));
    tabs_->setCornerWidget(pin_, Qt::TopRightCorner);
    pin_look();
    // Only a click says the user chose: set_locked changes the check quietly.
    connect(pin_, &QToolButton::clicked, this, [this](bool on) {
        pin_look();
        emit lock_toggled(on);
    });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int) { refresh(); });
}

SidePanel::~SidePanel() {
    // The tab widget goes after this panel's own fields and may change its
    // current tab as its pages go; no refresh may read those fields then.
    tabs_->disconnect(this);
}

void SidePanel::add_page(const QString& key, QWidget* widget, const QString& icon, const QString& title) {
    // A key already registered keeps its first page; the widget passed the second time is left
    // untouched with the caller.
    if (pages_.count(key)) return;
    // The panel is the parent until a tab takes the page over. Hidden, because a child outside the
    // layout would otherwise be drawn over the tabs.
    widget->setParent(this);
    widget->hide();
    pages_[key] = Page{widget, icon, title};
    keys_ << key;
    order_ << key;
    visible_ << key;
}

QString SidePanel::title(const QString& key) const {
    const auto it = pages_.find(key);
    return it == pages_.end() ? key : it->second.title;
}

QString SidePanel::icon_name(const QString& key) const {
    const auto it = pages_.find(key);
    return it == pages_.end() ? QString() : it->second.icon;
}

QWidget* SidePanel::page(const QString& key) const {
    const auto it = pages_.find(key);
    return it == pages_.end() ? nullptr : it->second.widget;
}

std::optional<QString> SidePanel::key_at(int index) const {
    // Null for an index out of range, including the -1 that `currentIndex` gives when there are no
    // tabs, so `current_key` is empty then.
    QWidget* w = tabs_->widget(index);
    if (!w) return std::nullopt;
    for (const auto& [key, p] : pages_)
        if (p.widget == w) return key;
    return std::nullopt;
}

std::optional<QString> SidePanel::current_key() const { return key_at(tabs_->currentIndex()); }

QStringList SidePanel::shown_keys() const {
    QStringList out;
    for (int i = 0; i < tabs_->count(); ++i)
        if (auto k = key_at(i)) out << *k;
    return out;
}

// -1 stands both for an unknown key and for a registered page that has no tab now; `show_key`
// tells the two apart by looking the key up first.
int SidePanel::tab_of(const QString& key) const {
    const auto it = pages_.find(key);
    return it == pages_.end() ? -1 : tabs_->indexOf(it->second.widget);
}

// With props, layers and calc registered, the order {calc, calc, x} becomes calc, props, layers:
// the repeat and the unknown key fall out and the rest follow. If `visible` then names none of
// them, calc alone is shown.
void SidePanel::configure(const QStringList& order, const QStringList& visible) {
    QStringList new_order;
    for (const QString& k : order)
        if (pages_.count(k) && !new_order.contains(k)) new_order << k;
    for (const QString& k : keys_)
        if (!new_order.contains(k)) new_order << k;
    QStringList shown;
    for (const QString& k : new_order)
        if (visible.contains(k)) shown << k;
    if (shown.isEmpty() && !new_order.isEmpty()) shown << new_order.front();

    // Read before the tabs are emptied, since the current key is found through the current tab.
    const std::optional<QString> was = current_key();
    order_ = new_order;
    visible_ = shown;
    temp_.reset();
    {
        // Each removal and insertion can change the current tab; unblocked, `refresh` would run on
        // a half-built row and announce pages that are current only in passing. `removeTab`
        // doesn't delete the page's widget, so it can be added again below.
        const QSignalBlocker block(tabs_);
        while (tabs_->count() > 0) tabs_->removeTab(0);
        for (const QString& k : shown) {
            const Page& p = pages_.at(k);
            tabs_->addTab(p.widget, icons::icon(p.icon.toStdString()), QString());
        }
        // A page that lost its tab, such as a temporary one not chosen as shown, gives -1, and the
        // first tab becomes current.
        const int again = was ? tab_of(*was) : -1;
        tabs_->setCurrentIndex(again >= 0 ? again : 0);
    }
    refresh();
}

bool SidePanel::show_key(const QString& key) {
    const auto it = pages_.find(key);
    if (it == pages_.end()) return false;
    {
        const QSignalBlocker block(tabs_);
        if (tab_of(key) < 0) {
            // The earlier temporary tab goes first, so there is at most one. The index is looked
            // up again below, because removing a tab shifts those after it.
            drop_temp();
            tabs_->addTab(it->second.widget, icons::icon(it->second.icon.toStdString()), QString());
            temp_ = key;
        }
        tabs_->setCurrentIndex(tab_of(key));
    }
    refresh();
    return true;
}

void SidePanel::drop_temp() {
    if (temp_ && !visible_.contains(*temp_)) {
        // May run inside the block set by `show_key`: the blocker restores the state it found, so
        // the signals stay blocked there. Called from `refresh`, it keeps the removal from
        // entering `refresh` again.
        const QSignalBlocker block(tabs_);
        const int i = tab_of(*temp_);
        if (i >= 0) tabs_->removeTab(i);
    }
    temp_.reset();
}

void SidePanel::refresh() {
    std::optional<QString> key = current_key();
    // Also true when no tab is current. The key is read again after the removal, so what is sent
    // below matches the tabs that remain.
    if (temp_ && key != temp_) {
        drop_temp();
        key = current_key();
    }
    for (int i = 0; i < tabs_->count(); ++i) {
        const std::optional<QString> k = key_at(i);
        if (!k) continue;
        const QString t = title(*k);
        tabs_->setTabText(i, i == tabs_->currentIndex() ? t : QString());
        tabs_->setTabToolTip(i, k == temp_ ? t + qstr(TEMP_NOTE) : t);
        tabs_->tabBar()->setTabData(i, *k);  // the page's key, by which tests and drivers find it
    }
    if (key) emit key_changed(*key);
}

void SidePanel::set_locked(bool on) {
    const QSignalBlocker block(pin_);
    pin_->setChecked(on);
    // Called by hand, as only the click handler and the constructor do it otherwise.
    pin_look();
}

bool SidePanel::locked() const { return pin_->isChecked(); }

void SidePanel::pin_look() {
    const bool on = pin_->isChecked();
    pin_->setIcon(icons::icon(on ? "pin" : "pin_off"));
    pin_->setToolTip(qstr(on ? PIN_LOCKED_TIP : PIN_FREE_TIP));
}

// ---- PanelStrip --------------------------------------------------------------

PanelStrip::PanelStrip(QWidget* parent) : QWidget(parent) {
    setObjectName("panelstrip");
    setFixedWidth(STRIP_W);
    // A plain QWidget subclass paints the background from its style sheet only with this
    // attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(qstr(STRIP_QSS));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 6, 2, 6);
    lay->setSpacing(4);
    lay->addStretch(1);
}

void PanelStrip::set_keys(const std::vector<Item>& items) {
    QLayout* lay = layout();
    // Takes the stretch out too, an item without a widget; a new one follows the last button to
    // hold them at the top. `takeAt` hands over the layout item but not the button, hence the two
    // separate deletions. The button goes by `deleteLater` because the rebuild may be running
    // inside that button's own signal.
    while (QLayoutItem* it = lay->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            // Gone from view at once, so it neither takes the pointer nor
            // sends anything before it is deleted.
            w->hide();
            w->removeEventFilter(this);
            w->disconnect(this);
            w->deleteLater();
        }
        delete it;
    }
    buttons_.clear();
    for (const Item& item : items) {
        auto* b = new QToolButton(this);
        // A click flips the button's check by itself; `mark` sets the checks to match a given key.
        b->setCheckable(true);
        b->setIcon(icons::icon(item.icon.toStdString()));
        b->setIconSize(QSize(18, 18));
        b->setToolTip(item.title);
        b->setProperty(KEY_PROPERTY, item.key);
        b->installEventFilter(this);
        const QString key = item.key;
        connect(b, &QToolButton::clicked, this, [this, key] { emit hovered(key); });
        lay->addWidget(b);
        // Keys are expected to be distinct: of two equal ones both buttons would be laid out, but
        // `mark` and `button` would reach only the later.
        buttons_[item.key] = b;
    }
    static_cast<QVBoxLayout*>(lay)->addStretch(1);
}

void PanelStrip::mark(const std::optional<QString>& key) {
    for (const auto& [k, b] : buttons_) b->setChecked(key && *key == k);
}

QToolButton* PanelStrip::button(const QString& key) const {
    const auto it = buttons_.find(key);
    return it == buttons_.end() ? nullptr : it->second;
}

bool PanelStrip::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        const QVariant key = watched->property(KEY_PROPERTY);
        if (key.isValid()) emit hovered(key.toString());
    }
    // The event is passed on, not swallowed, so the button still gets its own hover look.
    return QWidget::eventFilter(watched, event);
}

}  // namespace vm::panels
