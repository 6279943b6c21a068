// The text and laser-text dialog: content, font and size of a new or edited
// text, with a live preview of what will be cut, its size and its cutting
// problems. The dialog changes no drawing: the caller reads `values()` (to
// lay over an edited entity's state) or `entity()` (a new text at the
// origin) after an accepted run. Every accepted run remembers its values
// per text kind in the settings store, from which the next new text starts.
//
//   TextDialog d(this, /*laser=*/true);
//   if (d.exec() == QDialog::Accepted) place(d.entity());
#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/model/entities.h"
#include "render/renderer.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSettings;
class QTimer;
class QToolButton;

namespace vm::dialogs {

// A number typed into a field: trimmed, a comma taken as the decimal point;
// nothing for anything else, infinity and not-a-number included.
std::optional<double> read_number(const QString& text);
// A number for a field: at most 2 decimals, trailing zeros dropped, a
// decimal comma, never "-0" (3.5 -> "3,5", 20 -> "20").
QString number_text(double v);

// What the dialog returns: the fields of Text and, for a laser text, of
// LaserText, under their state names.
struct LaserValues {
    double spacing = 0.0;
    LaserMode mode = LaserMode::Stencil;
    double bridge = 0.0;
    int bridges = 2;
    BridgeDir bridge_dir = BridgeDir::Auto;
    double bar = 0.0;
};
struct TextValues {
    std::string text;  // without trailing line feeds
    std::string font;
    bool bold = false;
    bool italic = false;
    double height = 0.0;
    double rotation = 0.0;  // [0, 360)
    HAlign halign = HAlign::Left;
    std::optional<LaserValues> laser;

    // The values laid over an entity (a LaserText takes the laser part too).
    void apply_to(Text& e) const;
    // The map under the entities' state keys, in the stored forms.
    nlohmann::ordered_json json() const;
};

// The preview: the text as it will be cut (laser contours on the sheet) or
// drawn, fitted into the widget with the insertion point marked.
class TextPreview : public QWidget {
public:
    explicit TextPreview(QWidget* parent = nullptr);
    void set_entity(std::shared_ptr<const Text> e);
    const Text* entity() const { return ent_.get(); }

    static constexpr std::string_view EMPTY_TEXT = "Wpisz treść";

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const Text> ent_;
    Renderer renderer_;
};

class TextDialog : public QDialog {
public:
    // `ent` is the edited entity (a LaserText makes the dialog a laser-text
    // one), or null for a new text; `default_height` is a new plain text's
    // height until one is remembered.
    explicit TextDialog(QWidget* parent = nullptr, bool laser = false, const Text* ent = nullptr,
                        double default_height = 5.0);
    ~TextDialog() override;

    static constexpr int PREVIEW_DELAY_MS = 120;

    // Nothing while a number is invalid.
    std::optional<TextValues> values() const;
    // A new text at the origin carrying the values; null while they are invalid.
    std::shared_ptr<Text> entity() const;
    bool laser() const { return laser_; }
    // The settings prefix: "ltext/" or "text/".
    QString prefix() const;

    // Accepts only with valid values and a content that is not blank, after
    // remembering the values.
    void accept() override;

    TextPreview& preview() const { return *preview_; }
    QLabel& info() const { return *info_; }
    QPushButton& ok_button() const { return *ok_; }
    QTimer& preview_timer() const { return *timer_; }

private:
    void build(const QStringList& families);
    void load(const Text& e, bool fresh);
    void connect_changes();
    void update_preview();
    void remember(const TextValues& v) const;
    QString info_text(const Text* e) const;

    bool laser_;
    std::shared_ptr<const Text> edited_;  // a copy of the edited entity, or null
    QSettings* settings_ = nullptr;
    bool user_bridge_ = false;

    QPlainTextEdit* content_ = nullptr;
    QToolButton* symbols_ = nullptr;
    QComboBox* font_ = nullptr;
    QPushButton* bold_ = nullptr;
    QPushButton* italic_ = nullptr;
    QLineEdit* height_ = nullptr;
    QLineEdit* rotation_ = nullptr;
    QComboBox* halign_ = nullptr;
    QLineEdit* spacing_ = nullptr;
    QComboBox* mode_ = nullptr;
    QLineEdit* bridge_ = nullptr;
    QComboBox* bridges_ = nullptr;
    QComboBox* bridge_dir_ = nullptr;
    QLineEdit* bar_ = nullptr;
    TextPreview* preview_ = nullptr;
    QLabel* info_ = nullptr;
    QPushButton* ok_ = nullptr;
    QTimer* timer_ = nullptr;
};

namespace testing {
// Stands in for the installed font families (an empty function restores
// the font database). Never set outside tests and the drivers.
void set_families(std::function<QStringList()> families);
}  // namespace testing

}  // namespace vm::dialogs
