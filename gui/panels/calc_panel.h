// The side panel's page "Kalkulator": an expression field with a live
// result, an on-screen keypad and a history of results (the same calculator
// that takes "=..." in the command line), whose result goes into the
// command line or the clipboard; below it the mass of a sheet part (net area
// × thickness × density, times a number of pieces), which can take the net
// area of the selected part from the drawing.
//
// Right after "=" the field holds the result and is "fresh": a typed digit,
// letter, "(", "," or "." starts a new expression, an operator or ")"
// continues the result, and a second "=" adds nothing.
//
//   CalcPanel c;
//   c.add_history("=2+3", 5);          // top line "2+3 = 5"; ans = 5
//   c.set_area_provider([] { return CalcPanel::Area{500000, "konturów 1"}; });
#pragma once

#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;

namespace vm::panels {

// What a keypad key does.
enum class KeyAction { Insert, Clear, Back, Negate, Invert, Equals };
// A key's look (KEY_STYLES) and, for "op", how it follows a fresh result.
enum class KeyKind { Num, Op, Fn, Clr, Eq };

struct KeypadKey {
    std::string_view label;
    KeyAction action;
    std::string_view text;  // what Insert puts at the cursor
    KeyKind kind;
    std::string_view tip;
};

inline constexpr int KEYPAD_COLS = 5;
// The keypad, row by row.
inline constexpr std::array<KeypadKey, 30> KEYPAD{{
    {"sin", KeyAction::Insert, "sin(", KeyKind::Fn, "sinus (kąt w stopniach)"},
    {"cos", KeyAction::Insert, "cos(", KeyKind::Fn, "cosinus (stopnie)"},
    {"tan", KeyAction::Insert, "tan(", KeyKind::Fn, "tangens (stopnie)"},
    {"xʸ", KeyAction::Insert, "^", KeyKind::Op, "potęga, np. 2^10"},
    {"1/x", KeyAction::Invert, "", KeyKind::Fn, "odwrotność całego wyrażenia"},

    {"C", KeyAction::Clear, "", KeyKind::Clr, "wyczyść (Esc)"},
    {"⌫", KeyAction::Back, "", KeyKind::Clr, "usuń ostatni znak (Backspace)"},
    {"(", KeyAction::Insert, "(", KeyKind::Op, ""},
    {")", KeyAction::Insert, ")", KeyKind::Op, ""},
    {"÷", KeyAction::Insert, "/", KeyKind::Op, "dzielenie"},

    {"7", KeyAction::Insert, "7", KeyKind::Num, ""},
    {"8", KeyAction::Insert, "8", KeyKind::Num, ""},
    {"9", KeyAction::Insert, "9", KeyKind::Num, ""},
    {"√", KeyAction::Insert, "sqrt(", KeyKind::Fn, "pierwiastek"},
    {"×", KeyAction::Insert, "*", KeyKind::Op, "mnożenie"},

    {"4", KeyAction::Insert, "4", KeyKind::Num, ""},
    {"5", KeyAction::Insert, "5", KeyKind::Num, ""},
    {"6", KeyAction::Insert, "6", KeyKind::Num, ""},
    {"x²", KeyAction::Insert, "^2", KeyKind::Op, "do kwadratu"},
    {"−", KeyAction::Insert, "-", KeyKind::Op, "odejmowanie"},

    {"1", KeyAction::Insert, "1", KeyKind::Num, ""},
    {"2", KeyAction::Insert, "2", KeyKind::Num, ""},
    {"3", KeyAction::Insert, "3", KeyKind::Num, ""},
    {"π", KeyAction::Insert, "pi", KeyKind::Num, "pi = 3,14159…"},
    {"+", KeyAction::Insert, "+", KeyKind::Op, "dodawanie"},

    {"±", KeyAction::Negate, "", KeyKind::Fn, "zmień znak całego wyrażenia"},
    {"0", KeyAction::Insert, "0", KeyKind::Num, ""},
    {",", KeyAction::Insert, ",", KeyKind::Num, "przecinek dziesiętny"},
    {"ans", KeyAction::Insert, "ans", KeyKind::Num, "poprzedni wynik"},
    {"=", KeyAction::Equals, "", KeyKind::Eq, "wynik (Enter)"},
}};

// The look of a key kind; every key is bold, unpadded, with 4 px corners.
struct KeyStyle {
    KeyKind kind;
    std::string_view background;
    std::string_view hover_background;
    std::string_view text;
    std::string_view hover_text;  // empty: as `text`
    int size;                     // px
    std::string_view border;      // "none" or a width and colour
    int height;                   // px
};
inline constexpr std::array<KeyStyle, 5> KEY_STYLES{{
    {KeyKind::Num, "#FFFFFF", "#FDEAE0", "#1A1814", "", 14, "1px solid #D4CFC8", 32},
    {KeyKind::Op, "#EEEBE4", "#FDEAE0", "#1A1814", "", 14, "1px solid #D4CFC8", 32},
    {KeyKind::Fn, "#EEEBE4", "#FDEAE0", "#5A5650", "#1A1814", 12, "1px solid #D4CFC8", 28},
    {KeyKind::Clr, "#FDEAE0", "#F7D3C0", "#A83208", "", 13, "1px solid #F0C4AC", 32},
    {KeyKind::Eq, "#C8410A", "#A83208", "#FFFFFF", "", 16, "none", 32},
}};
const KeyStyle& key_style(KeyKind kind);

inline constexpr int HISTORY_MAX = 40;
inline constexpr std::string_view MASS_MISSING = "— (pole netto, grubość, gęstość)";
inline constexpr std::string_view AREA_MISSING = "Zaznacz detal (zamknięty kontur z otworami) i kliknij ponownie.";
inline constexpr std::string_view OWN_DENSITY = "Własna gęstość";

class CalcPanel : public QWidget {
    Q_OBJECT
public:
    // The net area in mm² of the selected part and a line about it.
    struct Area {
        double net = 0;
        QString info;
    };
    using AreaProvider = std::function<std::optional<Area>()>;

    explicit CalcPanel(QWidget* parent = nullptr);
    ~CalcPanel() override;

    // Records a result: ans, and the line "expression = value" on top.
    void add_history(const QString& expr, double value);
    // Newest first.
    QStringList history() const;
    // The first HISTORY_MAX lines; no signal.
    void set_history(const QStringList& lines);

    // "t" thickness text, "mat" material index (the own density is the
    // last), "rho" density text, "n" pieces.
    QVariantMap mass_settings() const;
    // Restores the mass inputs; an empty map changes nothing, a value of
    // the wrong kind ends the restoring there. Computes the mass once.
    void set_mass_settings(const QVariantMap& map);
    void update_mass();
    // The selected part's net area through the provider.
    void take_area();
    void set_area_provider(AreaProvider provider) { area_provider_ = std::move(provider); }

    // The last result that entered the history.
    std::optional<double> ans() const { return ans_; }
    // Whether the field shows a result just produced by "=".
    bool fresh() const { return fresh_; }
    // The field's value when it holds text (none when invalid), else ans.
    std::optional<double> result() const;

    // "=": the field's expression computed into the history.
    void equals();
    // A keypad key as a click on it does.
    void press(const KeypadKey& key);

    QLineEdit* field() const { return ed_; }
    QLabel* result_label() const { return lbl_result_; }
    QListWidget* history_list() const { return list_; }
    QPushButton* key_button(std::string_view label) const;
    QPushButton* to_command_button() const { return btn_cmd_; }
    QPushButton* copy_button() const { return btn_copy_; }
    QLineEdit* area_field() const { return ed_area_; }
    QPushButton* area_button() const { return btn_area_; }
    QLabel* area_note() const { return lbl_area_note_; }
    QLineEdit* thickness_field() const { return ed_t_; }
    QComboBox* material_box() const { return cb_mat_; }
    QLineEdit* density_field() const { return ed_rho_; }
    QSpinBox* pieces_box() const { return sp_n_; }
    QLabel* mass_label() const { return lbl_mass_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A result for the command line, with a decimal point.
    void to_command(const QString& text);
    // Every history line, newest first, after each new entry.
    void history_changed(const QStringList& lines);
    // The mass settings, each time a mass was computed from valid inputs.
    void mass_changed(const QVariantMap& settings);

private:
    QWidget* build_calculator(QWidget* parent);
    QWidget* build_mass(QWidget* parent);
    void live_result();
    void show_result(const QString& text, bool error);
    void material_chosen();
    void take_back(QListWidgetItem* item);
    void to_command_clicked();
    void copy_clicked();

    QLineEdit* ed_ = nullptr;
    QLabel* lbl_result_ = nullptr;
    std::vector<QPushButton*> keys_;
    QPushButton* btn_cmd_ = nullptr;
    QPushButton* btn_copy_ = nullptr;
    QListWidget* list_ = nullptr;
    QLineEdit* ed_area_ = nullptr;
    QPushButton* btn_area_ = nullptr;
    QLabel* lbl_area_note_ = nullptr;
    QLineEdit* ed_t_ = nullptr;
    QComboBox* cb_mat_ = nullptr;
    QLineEdit* ed_rho_ = nullptr;
    QSpinBox* sp_n_ = nullptr;
    QLabel* lbl_mass_ = nullptr;

    std::optional<double> ans_;
    bool fresh_ = false;
    AreaProvider area_provider_;
};

}  // namespace vm::panels
