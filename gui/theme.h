// The application's one style sheet: warm paper "#F5F2ED" for windows, ink
// "#1A1814" for text, white fields, band "#EEEBE4" for bars and headers,
// line "#D4CFC8" for borders, accent "#C8410A" for checked, selected and
// focused states. The main window applies it to the whole application (the
// panels' tool-group style follows it); the About dialog uses it too. A
// dialog's one filled accent button opts in with the object name
// "btn_primary".
#pragma once

#include <string_view>

class QString;

namespace vm::theme {

inline constexpr std::string_view PRIMARY_BUTTON = "btn_primary";

inline constexpr std::string_view HALVERN_QSS =
    "QWidget { background-color: #F5F2ED; color: #1A1814; font-family: 'Segoe UI', Arial, sans-serif; font-size: 11px; }\n"
    "QLabel { background: transparent; }\n"
    "QPushButton { background-color: #FDEAE0; color: #1A1814; padding: 6px 12px; font-weight: bold; border-radius: 4px; border: 1px solid #D4CFC8; }\n"
    "QPushButton:hover { background-color: #C8410A; color: #F5F2ED; }\n"
    "QPushButton:pressed { background-color: #8B2A06; }\n"
    "QPushButton:checked { background-color: #C8410A; color: #F5F2ED; border: 1px solid #A83208; }\n"
    "QPushButton#btn_primary { background-color: #C8410A; color: #F5F2ED; border: none; font-size: 12px; }\n"
    "QPushButton#btn_primary:hover { background-color: #A83208; }\n"
    "QLineEdit, QTextEdit, QPlainTextEdit { background-color: #FFFFFF; color: #1A1814; border: 1px solid #D4CFC8; border-radius: 4px; padding: 5px; }\n"
    "QLineEdit:focus, QTextEdit:focus { border: 1px solid #C8410A; }\n"
    "QDoubleSpinBox, QSpinBox, QComboBox { background-color: #FFFFFF; color: #1A1814; border: 1px solid #D4CFC8; border-radius: 4px; padding: 4px 6px; font-weight: bold; }\n"
    "QCheckBox { color: #1A1814; spacing: 6px; }\n"
    "QCheckBox::indicator { width: 15px; height: 15px; border: 2px solid #A09B94; border-radius: 3px; background: #FFFFFF; }\n"
    "QCheckBox::indicator:checked { background: #C8410A; border-color: #C8410A; }\n"
    "QTreeWidget, QListWidget, QTableWidget { background-color: #FFFFFF; color: #1A1814; border: 1px solid #D4CFC8; alternate-background-color: #EEEBE4; }\n"
    "QListWidget::indicator, QTreeWidget::indicator { width: 13px; height: 13px; border: 2px solid #A09B94; border-radius: 3px; background: #FFFFFF; }\n"
    "QListWidget::indicator:checked, QTreeWidget::indicator:checked { background: #C8410A; border-color: #C8410A; }\n"
    "QListWidget::item:selected, QTreeWidget::item:selected { background-color: #C8410A; color: #F5F2ED; }\n"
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
    "QStatusBar { background-color: #EEEBE4; color: #5A5650; font-size: 10px; }\n"
    "QDockWidget { font-weight: bold; }\n"
    "QDockWidget::title { background: #EEEBE4; padding: 5px; border-bottom: 1px solid #D4CFC8; }\n"
    "QScrollBar:vertical { width: 8px; background: #F5F2ED; }\n"
    "QScrollBar::handle:vertical { background: #C0BAB2; border-radius: 4px; }\n"
    "QGroupBox { font-weight: bold; border: 1px solid #D4CFC8; border-radius: 4px; margin-top: 10px; padding-top: 8px; }\n"
    "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; color: #C8410A; }\n";

// HALVERN_QSS as the toolkit's text.
QString style_sheet();

}  // namespace vm::theme
