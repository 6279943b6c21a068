// The symbol palette: arrows, markings and technical signs that a text's
// content can take, in three tabbed groups. A character shows only when the
// chosen font or the symbol fallback family can draw it, so the palette
// never offers an empty box.
//
//   auto* b = symbol_picker::make_button([&] { return font->currentText(); },
//                                        [&](const QString& ch) { editor->insertPlainText(ch); }, this);
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <span>
#include <string_view>

class QToolButton;

namespace vm::dialogs::symbol_picker {

struct Symbol {
    std::string_view ch;    // one character, UTF-8
    std::string_view desc;  // what the tooltip says
};

struct Group {
    std::string_view name;
    std::span<const Symbol> symbols;
};

extern const std::array<Group, 3> GROUPS;
inline constexpr int COLS = 8;  // buttons per row
inline constexpr int BUTTON_PX = 36;
inline constexpr int FONT_PT = 14;

inline constexpr std::string_view BUTTON_TEXT = "Znaki ▾";
inline constexpr std::string_view BUTTON_TIP = "Wstaw strzałkę, oznaczenie albo znak techniczny w miejscu kursora";

// "w prawo  (U+2192)": the description, two blanks and the code point.
QString tooltip(const Symbol& s);
// Whether `family` (when not empty) or the symbol fallback family has a
// glyph for the character.
bool drawable(const QString& family, std::string_view ch);

// The palette: one tab per group, the drawable characters row by row.
class SymbolGrid : public QWidget {
    Q_OBJECT
public:
    explicit SymbolGrid(const QString& family, QWidget* parent = nullptr);

signals:
    void picked(const QString& text);
};

// The "Znaki ▾" button: its menu is built afresh each time it opens, for the
// family `get_family` names then; a pick closes the menu and goes to `on_pick`.
QToolButton* make_button(std::function<QString()> get_family, std::function<void(const QString&)> on_pick,
                         QWidget* parent = nullptr);

}  // namespace vm::dialogs::symbol_picker
