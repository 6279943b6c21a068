// The contents of the shortcuts window "Skróty i polecenia": every shortcut,
// typed command, mouse gesture and input syntax of the program with a
// one-line explanation, in sections; how a key reads under the command
// scheme; which rows a search shows; and the window's size on a screen.
// Toolkit-free, so the table and its rules are tested without widgets; the
// window itself is help_dialog.h.
//
// Under the "cad" scheme every piece of a key that is a Polish alias shows
// as the command's CAD label, whatever the row means:
//
//     key_display("OB", Scheme::Cad)        -> "RO · OB"
//     key_display("W (D)", Scheme::Cad)     -> "DLI"      (the remark goes)
//     key_display("Ctrl+E (czysty kontur)", Scheme::Cad) -> unchanged
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/command_table.h"

namespace vm::help {

// Key texts, section header rows and the window's title.
inline constexpr std::string_view KEY_COLOR = "#C8410A";
// Cell padding in pixels, also part of every row height.
inline constexpr int CELL_PAD = 6;
// Background of the section header rows.
inline constexpr std::string_view SECTION_BG = "#EEEBE4";
// The first entry of the section list: every section.
inline constexpr std::string_view ALL = "Wszystko";

struct Row {
    std::string_view key;   // what to press, type or do
    std::string_view desc;  // one or two Polish sentences
};

struct Section {
    std::string_view title;
    std::span<const Row> rows;
};

// The help table: 17 sections, 169 rows, in the order shown.
extern const std::array<Section, 17> HELP;

// The description of a row's stored key under a scheme when it depends on
// the scheme ("Wpisz skrót + Enter", "Konflikt skrótów"); none otherwise.
std::optional<std::string_view> scheme_desc(std::string_view key, command_table::Scheme s);

// The key as shown under the scheme (default: the current one).
std::string key_display(std::string_view key, std::optional<command_table::Scheme> s = std::nullopt);

// A row as the window shows it.
struct DisplayRow {
    std::string_view section;
    std::string key;
    std::string_view desc;
};

// Every row of the table in order: the key through key_display, the
// description of the scheme where it has one.
std::vector<DisplayRow> all_rows(std::optional<command_table::Scheme> s = std::nullopt);

// The rows a search text and a chosen section show: with a search text
// (trimmed, any case) every row whose key, description or section title
// holds it, across all sections; else the chosen section's rows, or every
// row for ALL or no section.
std::vector<DisplayRow> filter_rows(const std::vector<DisplayRow>& rows, std::string_view search,
                                    std::string_view section);

// Whether the rows come from more than one section (then the table shows
// header rows).
bool many_sections(const std::vector<DisplayRow>& rows);

// The count line under the table: "Znaleziono: 3", "Nic nie znaleziono —
// spróbuj innego słowa." or "Pozycji: 169".
std::string count_text(std::size_t n, bool searching);

// The section list's entry of a section: its title, two blanks and the row
// count in parentheses ("Mysz  (11)").
std::string section_entry(const Section& s);

// A screen's available area, and the window's place on it.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};
// The window fitted to an available area: at most 1040 × 760 and 85 % of
// the area, centred in it. Without a screen 980 × 680 and no move (`moved`
// false).
struct Fit {
    Rect rect;
    bool moved = false;
};
Fit fit_to_area(std::optional<Rect> area);
inline constexpr int MAX_W = 1040, MAX_H = 760, NO_SCREEN_W = 980, NO_SCREEN_H = 680;

}  // namespace vm::help
