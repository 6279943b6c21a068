// The slim bar that slides up over the bottom of the drawing while something
// is selected: the selection's reference point, size, scale and rotation as
// numbers to type over. A typed value (an expression such as 170+50 too) and
// Enter moves, resizes, scales or rotates the selection as one undo step
// ("Pozycja X", "Pozycja Y", "Rozmiar", "Skala", "Obrót"). A selection of
// circles of one diameter (holes, with their dimensions) turns the size field
// into a diameter field that changes every hole about its own centre
// ("Średnica").
//
// The bar does no geometry itself: it reads the canvas's selection, asks the
// numeric resize module (core/edit/resize.h) for the values and the edit, reads
// typed values with the calculator and pushes an EditCmd onto the tab's undo
// stack. The window hands it the active tab's document, canvas and stack,
// sets `prompt` to write into the prompt line, and calls `refresh` one turn
// after each selection or undo change.
//
// Settings: `selbar_ref` (the reference code, "SS"; any other stored text
// reads as "SS"), `selbar_lock` (proportional lock, on), `selbar_mode`
// ("wydluz" or "skaluj"; any other word selects "wydluz").
//
// Example: a 100 × 50 rectangle at (0, 0) with the reference "LD" shows 0, 0,
// 100, 50, 100, 100, 0; 60 typed in "Pozycja X" and Enter moves it by
// (10; 0) and the prompt says "Przesunięto o (10; 0)  (Ctrl+Z — cofnij)".
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/edit/resize.h"
#include "gui/widgets/elide_label.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QPropertyAnimation;
class QToolButton;
class QUndoStack;

namespace vm {

class Document;

namespace canvas {
class Canvas;
}

class SelectionBar : public QWidget {
public:
    // A value field (widgets::value_field: getting the focus selects all, by
    // Tab and by a click alike, so that a typed number replaces the value;
    // after Enter, and whenever the bar shows new values, a field keeping
    // the focus has its whole text selected again): Enter, or leaving it
    // changed for another control, applies its key; Esc puts every value
    // back and gives the drawing the focus.
    class Val : public QLineEdit {
    public:
        Val(std::string_view key, SelectionBar* bar);
        std::string_view key() const { return key_; }

    protected:
        void keyPressEvent(QKeyEvent* e) override;

    private:
        std::string_view key_;
        SelectionBar* bar_;
    };

    struct FieldSpec {
        std::string_view key;
        std::string_view caption;
        int width;
        std::string_view tip;
    };
    // The seven fields in bar order (which is also the tab order).
    static const std::array<FieldSpec, 7> FIELDS;

    explicit SelectionBar(QWidget* parent = nullptr);

    // Set by the owner; none until the first tab is active.
    Document* doc = nullptr;
    QPointer<canvas::Canvas> canvas;
    QPointer<QUndoStack> undo;
    // Writes into the prompt line; none drops the bar's messages.
    std::function<void(const QString&)> prompt;

    // Floats the bar over the bottom of `ref` inside `host` (the row that
    // holds the drawing), keeping `above` (may be null) over the bar.
    void attach_overlay(QWidget* host, QWidget* ref, QWidget* above);
    // Reads the selection: fills the fields and slides in, or slides out.
    // Without the memory to measure it the bar slides out and the
    // std::bad_alloc goes on to the caller, which says why.
    void refresh();
    // Carries out the value of field `key` (its Enter).
    void apply(std::string_view key);
    void back_to_canvas();
    // "wydluz" or "skaluj".
    QString mode() const;
    bool locked() const;
    // The reference code in use.
    const std::string& ref_code() const { return ref_; }

    // The field of a key ("x", "y", "w", "h", "sx", "sy", "rot") and its
    // caption; the bar's other parts. For tests and the window driver.
    Val& field(std::string_view key) const;
    QLabel& caption(std::string_view key) const;
    QWidget& cell(std::string_view key) const;
    QToolButton& ref_button(std::string_view code) const;
    QToolButton& lock_button() const { return *lock_; }
    QWidget& lock_cell() const { return *lock_cell_; }
    QComboBox& mode_combo() const { return *mode_; }
    QWidget& mode_cell() const { return *mode_cell_; }
    QLabel& info_label() const { return *info_; }
    QPropertyAnimation& animation() const { return *anim_; }
    // Sliding in or shown.
    bool showing() const { return showing_; }
    // The places of the bar over its host (valid while attached).
    QPoint shown_pos() const;
    QPoint hidden_pos() const;

    static constexpr int SLIDE_MS = 140;
    static constexpr std::string_view UNDO_NOTE = "  (Ctrl+Z — cofnij)";
    // Number format of the fields: three decimals, trailing zeros cut, comma.
    static QString fmt(double v);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Cell {
        QWidget* cell = nullptr;
        QLabel* caption = nullptr;
    };
    QWidget* make_cell(const QString& caption, QWidget* control, QLabel** caption_out = nullptr);
    void choose_ref(std::string_view code);
    void set_lock(bool on);
    void preview(std::string_view key);
    // The typed value of a field, or none; unless quiet the prompt says why.
    std::optional<double> read_value(std::string_view key, bool quiet);
    // A typed value refused (the prompt has said why).
    void refuse(std::string_view key);
    resize::Ents selected() const;
    void say(const QString& text) const;
    void slide_in();
    void slide_out();
    int index_of(std::string_view key) const;

    std::string ref_;
    std::optional<resize::Info> info_values_;
    std::array<Val*, 7> fields_{};
    std::array<Cell, 7> cells_{};
    std::array<QToolButton*, 9> refs_{};
    QButtonGroup* ref_group_ = nullptr;
    QToolButton* lock_ = nullptr;
    QWidget* lock_cell_ = nullptr;
    QComboBox* mode_ = nullptr;
    QWidget* mode_cell_ = nullptr;
    widgets::ElideLabel* info_ = nullptr;

    QPointer<QWidget> host_;
    QPointer<QWidget> ref_widget_;
    QPointer<QWidget> above_;
    bool showing_ = false;
    QPropertyAnimation* anim_ = nullptr;
};

}  // namespace vm
