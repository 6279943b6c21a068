// The side panel beside the drawing: the program's pages (properties,
// layers, parts list, parts library, calculator) as icon tabs addressed by a
// key, never by position, with the pin that docks the panel for good or lets
// it hide behind a strip of icons at the drawing's edge (`PanelStrip`, from
// which `AutoHide` slides the panel out over the drawing).
//
// Only the current tab carries its page's title; the others show their icon
// and name the page in their tooltip. A page switched off in the settings is
// shown for a moment as a temporary tab when one of its commands is used;
// it goes again as soon as another tab becomes current.
//
//   SidePanel p;
//   p.add_page("parts", parts, "parts", "Detale");
//   p.add_page("calc", calc, "calc", "Kalkulator");
//   p.configure({"calc", "nieznany"}, {"calc"});  // order calc, parts; only calc shown
//   p.show_key("parts");                         // a temporary tab, current
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

class QTabWidget;
class QToolButton;

namespace vm::panels {

// Delay before a slid-out panel hides again, milliseconds.
inline constexpr int HIDE_MS = 600;
// Width of the icon strip, pixels.
inline constexpr int STRIP_W = 28;

// A page of the main window's panel: its key, the icon of the same name and
// its title. The window registers the pages that exist in this order.
struct PageInfo {
    std::string_view key;
    std::string_view icon;
    std::string_view title;
};
inline constexpr std::array<PageInfo, 5> PAGES{{
    {"props", "props", "Właściwości"},
    {"layers", "layers", "Warstwy"},
    {"parts", "parts", "Detale"},
    {"library", "library", "Biblioteka"},
    {"calc", "calc", "Kalkulator"},
}};

// The temporary tab's tooltip after the page's title.
inline constexpr std::string_view TEMP_NOTE = " (wyłączona w ustawieniach — pokazana na chwilę)";
inline constexpr std::string_view PIN_LOCKED_TIP = "Panel przypięty (stały) — kliknij, żeby się chował";
inline constexpr std::string_view PIN_FREE_TIP = "Panel chowa się sam — kliknij, żeby go przypiąć na stałe";

class SidePanel : public QWidget {
    Q_OBJECT
public:
    explicit SidePanel(QWidget* parent = nullptr);
    ~SidePanel() override;

    // Registers a page and appends its key to `order` and `visible`; its tab
    // comes with the next `configure`. The panel takes the widget.
    void add_page(const QString& key, QWidget* widget, const QString& icon, const QString& title);
    // The page's title; the key itself for one not registered.
    QString title(const QString& key) const;
    QString icon_name(const QString& key) const;
    QWidget* page(const QString& key) const;
    // The key of the page in the tab at `index`.
    std::optional<QString> key_at(int index) const;
    std::optional<QString> current_key() const;
    // The keys of all tabs now present, in tab order (a temporary one too).
    QStringList shown_keys() const;

    // Every registered key in registration order.
    const QStringList& keys() const { return keys_; }
    // Every registered key in tab order.
    const QStringList& order() const { return order_; }
    // The keys chosen as shown, in tab order.
    const QStringList& visible() const { return visible_; }
    // The page shown as a temporary tab.
    const std::optional<QString>& temp() const { return temp_; }

    // Tab order and shown pages: unknown keys dropped, missing ones appended
    // in registration order; never nothing shown (the first of the order
    // then). The current page stays current when it stays shown.
    void configure(const QStringList& order, const QStringList& visible);
    // Makes a page current, as a temporary tab when it is switched off;
    // false, changing nothing, for a key that is not registered.
    bool show_key(const QString& key);

    // The pin without `lock_toggled`.
    void set_locked(bool on);
    bool locked() const;

    QTabWidget* tabs() const { return tabs_; }
    QToolButton* pin() const { return pin_; }

signals:
    // The user clicked the pin: true asks for the fixed dock, false for the
    // strip and overlay.
    void lock_toggled(bool locked);
    // The current page's key, after every change of the current tab and at
    // the end of `configure` and `show_key`.
    void key_changed(const QString& key);

private:
    struct Page {
        QWidget* widget = nullptr;
        QString icon;
        QString title;
    };

    void refresh();
    void drop_temp();
    int tab_of(const QString& key) const;
    void pin_look();

    std::map<QString, Page> pages_;
    QStringList keys_;
    QStringList order_;
    QStringList visible_;
    std::optional<QString> temp_;
    QTabWidget* tabs_ = nullptr;
    QToolButton* pin_ = nullptr;
};

// The narrow column of page icons at the drawing's edge while the panel
// hides itself: pointing at an icon (or clicking it) asks for that page.
class PanelStrip : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString key;
        QString icon;
        QString title;
    };

    explicit PanelStrip(QWidget* parent = nullptr);

    // One checkable button per item, in the given order.
    void set_keys(const std::vector<Item>& items);
    // Checks that key's button and unchecks the others; none unchecks all.
    void mark(const std::optional<QString>& key);
    QToolButton* button(const QString& key) const;
    const std::map<QString, QToolButton*>& buttons() const { return buttons_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A page key: the pointer entered that page's button, or it was clicked.
    void hovered(const QString& key);

private:
    std::map<QString, QToolButton*> buttons_;
};

}  // namespace vm::panels
