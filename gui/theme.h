// The application's one style sheet: warm paper "#F5F2ED" for windows, ink
// "#1A1814" for text, white fields, band "#EEEBE4" for bars and headers,
// line "#D4CFC8" for borders, accent "#C8410A" for checked, selected and
// focused states. The main window applies it, followed by the tool groups'
// style, to itself, so every dialog it owns inherits it
// (`window_style_sheet`; the drivers give their dialogs the same); the About
// dialog uses it too. A dialog's one filled accent button opts in with the
// object name "btn_primary" (`make_primary`), a flat underlined link-style
// button with "btn_link". Disabled buttons, fields, lists and spin boxes
// are drawn muted: band background, grey text "#A09B94", and so are the
// disabled entries of menus. A spin box is one white field with its arrow
// buttons inside its frame; the arrows are the program's own pictures
// (resources under ":/theme", gui/theme/). A ticked box is accent with a
// white tick; on a selected (accent) row of a list it turns white with an
// accent tick, so the tick shows there too. A tool bar longer than its edge
// ends in a light button with the theme's arrows (`mark_overflow`).
#pragma once

#include <string_view>

class QPushButton;
class QString;
class QToolBar;

namespace vm::theme {

inline constexpr std::string_view PRIMARY_BUTTON = "btn_primary";
inline constexpr std::string_view LINK_BUTTON = "btn_link";

// One rule a line.
// clang-format off
inline constexpr std::string_view HALVERN_QSS =
    "QWidget { background-color: #F5F2ED; color: #1A1814; font-family: 'Segoe UI', Arial, sans-serif; font-size: 11px; }\n"
    "QLabel { background: transparent; }\n"
    "QPushButton { background-color: #FDEAE0; color: #1A1814; padding: 6px 12px; font-weight: bold; border-radius: 4px; border: 1px solid #D4CFC8; }\n"
    "QPushButton:hover { background-color: #C8410A; color: #F5F2ED; }\n"
    "QPushButton:pressed { background-color: #8B2A06; }\n"
    "QPushButton:checked { background-color: #C8410A; color: #F5F2ED; border: 1px solid #A83208; }\n"
    "QPushButton#btn_primary { background-color: #C8410A; color: #F5F2ED; border: none; font-size: 12px; }\n"
    "QPushButton#btn_primary:hover { background-color: #A83208; }\n"
    "QPushButton#btn_link { background: transparent; color: #C8410A; border: none; padding: 2px 0; text-align: left; font-weight: normal; text-decoration: underline; }\n"
    "QPushButton#btn_link:hover, QPushButton#btn_link:pressed { background: transparent; color: #8B2A06; }\n"
    "QLineEdit, QTextEdit, QPlainTextEdit { background-color: #FFFFFF; color: #1A1814; border: 1px solid #D4CFC8; border-radius: 4px; padding: 5px; }\n"
    "QLineEdit:focus, QTextEdit:focus { border: 1px solid #C8410A; }\n"
    "QDoubleSpinBox, QSpinBox, QComboBox { background-color: #FFFFFF; color: #1A1814; border: 1px solid #D4CFC8; border-radius: 4px; padding: 4px 6px; font-weight: bold; }\n"
    "QAbstractSpinBox QLineEdit, QAbstractSpinBox QLineEdit:focus, QAbstractSpinBox QLineEdit:disabled { border: none; background: transparent; padding: 0; }\n"
    "QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: border; width: 16px; border-left: 1px solid #D4CFC8; }\n"
    "QAbstractSpinBox::up-button { subcontrol-position: top right; }\n"
    "QAbstractSpinBox::down-button { subcontrol-position: bottom right; }\n"
    "QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover { background: #FDEAE0; }\n"
    "QAbstractSpinBox::up-arrow { image: url(:/theme/spin_up.svg); width: 8px; height: 5px; }\n"
    "QAbstractSpinBox::down-arrow { image: url(:/theme/spin_down.svg); width: 8px; height: 5px; }\n"
    "QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off { image: url(:/theme/spin_up_off.svg); }\n"
    "QAbstractSpinBox::down-arrow:disabled, QAbstractSpinBox::down-arrow:off { image: url(:/theme/spin_down_off.svg); }\n"
    "QCheckBox { color: #1A1814; spacing: 6px; }\n"
    "QCheckBox::indicator { width: 15px; height: 15px; border: 2px solid #A09B94; border-radius: 3px; background: #FFFFFF; }\n"
    "QCheckBox::indicator:checked { background: #C8410A; border-color: #C8410A; image: url(:/theme/check.svg); }\n"
    "QTreeWidget, QListWidget, QTableWidget { background-color: #FFFFFF; color: #1A1814; border: 1px solid #D4CFC8; alternate-background-color: #EEEBE4; }\n"
    "QListWidget::indicator, QTreeWidget::indicator { width: 13px; height: 13px; border: 2px solid #A09B94; border-radius: 3px; background: #FFFFFF; }\n"
    "QListWidget::indicator:checked, QTreeWidget::indicator:checked { background: #C8410A; border-color: #C8410A; image: url(:/theme/check.svg); }\n"
    "QListWidget::item:selected, QTreeWidget::item:selected { background-color: #C8410A; color: #F5F2ED; }\n"
    "QListWidget::indicator:selected, QTreeWidget::indicator:selected { border-color: #FFFFFF; }\n"
    "QListWidget::indicator:checked:selected, QTreeWidget::indicator:checked:selected { background: #FFFFFF; border-color: #FFFFFF; image: url(:/theme/check_selected.svg); }\n"
    "QHeaderView::section { background-color: #EEEBE4; color: #1A1814; border: none; border-bottom: 1px solid #D4CFC8; padding: 4px; font-weight: bold; }\n"
    "QMenuBar { background-color: #F5F2ED; color: #1A1814; }\n"
    "QMenuBar::item:selected { background-color: #C8410A; color: #F5F2ED; }\n"
    "QMenu { background-color: #FFFFFF; border: 1px solid #D4CFC8; }\n"
    "QMenu::item:selected { background-color: #C8410A; color: #F5F2ED; }\n"
    "QToolBar { background-color: #EEEBE4; border: none; border-bottom: 1px solid #D4CFC8; spacing: 4px; padding: 3px; }\n"
    "QToolButton { background: transparent; padding: 5px 9px; border-radius: 4px; font-weight: bold; }\n"
    "QToolButton:hover { background-color: #FDEAE0; }\n"
    "QToolButton:checked { background-color: #C8410A; color: #F5F2ED; }\n"
    "QToolButton:checked:hover { background-color: #A83208; color: #F5F2ED; }\n"
    "QToolButton#qt_toolbar_ext_button { background-color: #FDEAE0; border: 1px solid #D4CFC8; border-radius: 3px; padding: 0; }\n"
    "QToolButton#qt_toolbar_ext_button:hover, QToolButton#qt_toolbar_ext_button:checked { background-color: #FDEAE0; border-color: #C8410A; }\n"
    "QStatusBar { background-color: #EEEBE4; color: #5A5650; font-size: 10px; }\n"
    "QDockWidget { font-weight: bold; }\n"
    "QDockWidget::title { background: #EEEBE4; padding: 5px; border-bottom: 1px solid #D4CFC8; }\n"
    "QScrollBar:vertical { width: 8px; background: #F5F2ED; }\n"
    "QScrollBar::handle:vertical { background: #C0BAB2; border-radius: 4px; }\n"
    "QGroupBox { font-weight: bold; border: 1px solid #D4CFC8; border-radius: 4px; margin-top: 10px; padding-top: 8px; }\n"
    "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; color: #C8410A; }\n"
    "QPushButton:disabled { background-color: #EEEBE4; color: #A09B94; border: 1px solid #E0DCD5; }\n"
    "QToolButton:disabled { color: #A09B94; }\n"
    "QPushButton#btn_primary:disabled { background-color: #E9BCA6; color: #FBF6F2; border: none; }\n"
    "QPushButton#btn_link:disabled { background: transparent; color: #A09B94; border: none; }\n"
    "QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled { background-color: #EEEBE4; color: #A09B94; border: 1px solid #E0DCD5; }\n"
    "QCheckBox:disabled, QRadioButton:disabled, QLabel:disabled, QGroupBox:disabled { color: #A09B94; }\n"
    "QCheckBox::indicator:disabled { background: #EEEBE4; border-color: #D4CFC8; }\n"
    "QCheckBox::indicator:checked:disabled { background: #E9BCA6; border-color: #E9BCA6; }\n"
    "QMenu::item:disabled { color: #A09B94; background-color: transparent; }\n";
// clang-format on

// HALVERN_QSS as the toolkit's text.
QString style_sheet();
// What the main window applies to itself: HALVERN_QSS followed by the tool
// groups' style.
QString window_style_sheet();

// Makes `b` the primary button of its dialog. The name alone is enough
// before the button is shown inside a themed window; a button the sheet has
// already styled is styled again, so the primary look holds either way.
void make_primary(QPushButton* b);
// Likewise the flat, underlined link-style button.
void make_link(QPushButton* b);

// Gives the button that a tool bar too long for its edge shows at its end
// (the toolkit's own, which opens the hidden buttons) the theme's arrows,
// pointing where the hidden buttons are, also after the bar turns: the
// toolkit's small picture is lost in the theme's tool-button padding.
void mark_overflow(QToolBar* bar);

}  // namespace vm::theme
