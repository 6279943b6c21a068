// The typed fields of the properties page, as data: per entity kind a list of
// rows (caption, what the field shows, how a typed value changes a state
// snapshot), and the commit of one typed text. No widgets here, so every
// setter is tested without a window; the page only shows the rows.
//
// Why a table: each kind's rows are one list, found by the entity's exact kind
// (a laser text has its own list, not that of text); a new kind adds a list
// and one line of `FIELDS`, never a branch in the page.
//
// Contract:
// - A setter works on a state snapshot (`Entity::state()`, the row's kind) and
//   returns false to refuse the value, leaving the snapshot as it was or
//   partly changed (the caller throws a refused snapshot away).
// - `commit` never changes the entity; it says what the page does with the
//   typed text: nothing, show the current value again, push the new state
//   (`after`, with the caption as the undo text), or hand the text to the
//   dimension input ("Wartość", the one row without a setter).
// - A number beyond the drawing's range (MAX_DRAWING_MM, or too large to be
//   a number at all), and a state that reaches beyond it (a huge length
//   placed past it), are refused like any bad value, the field showing the
//   value back, but not silently: the commit carries BEYOND_RANGE, which the
//   page says in the prompt line as every other door of a value does.
//
// Example:
//   Line (0,0)-(10,0), row "Długość": commit(row, line, "12,5") -> Push with
//   p2 = (12.5, 0); "0" -> Restore; "10" -> Restore (unchanged);
//   "2000000000" -> Restore with the message BEYOND_RANGE.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/model/entities.h"

namespace vm::props {

// A shown value: a number (formatted by `fmt_number`) or a text.
using FieldValue = std::variant<double, std::string>;

struct FieldRow {
    std::string_view caption;
    FieldValue (*get)(const Entity& e);
    // Null for the dimension's "Wartość", which goes to the dimension input.
    bool (*set)(Entity& state, const FieldValue& v);
};

// Captions of rows edited as text; every other row is a number.
inline constexpr std::array<std::string_view, 3> TEXT_FIELDS{"Tekst", "Wzór", "Treść"};
// Captions the facts leave out because the measurement section shows them.
inline constexpr std::array<std::string_view, 3> MEASURED{"Pole", "Długość", "Kąt łuku"};

bool is_text_row(std::string_view caption);
bool is_measured(std::string_view caption);

// The rows of each kind that has any.
struct KindRows {
    Kind kind;
    std::span<const FieldRow> rows;
};
extern const std::array<KindRows, 9> FIELDS;
// The one row of a leader whose text is one line.
extern const std::array<FieldRow, 1> LEADER_FIELDS;

// The rows of an entity: its kind's list; a leader's LEADER_FIELDS while its
// text has no line break, else none; none for a polyline.
std::span<const FieldRow> rows_of(const Entity& e);

// The page's number format: four decimals, trailing zeros and point removed,
// decimal comma, "0" for anything that is zero at four decimals.
std::string fmt_number(double v);
// A typed number: trimmed, a comma as the point, a finite decimal number.
std::optional<double> parse_number(std::string_view text);
// The text a row's field shows for the entity.
std::string shown(const FieldRow& row, const Entity& e);

struct Commit {
    enum class What {
        Nothing,  // a text equal to the current one
        Restore,  // show the current value again
        Push,     // push `after` with the caption as the undo text
        Dim,      // hand the typed text to the dimension input
    };
    What what = What::Nothing;
    EntityPtr after;
    // Why a value is refused, for the prompt line; empty when the page shows
    // the value back without a word (not a number, unchanged, a setter's no).
    std::string_view message = {};
};
// What the page does with `typed` entered in `row` of entity `e`.
Commit commit(const FieldRow& row, const Entity& e, std::string_view typed);

}  // namespace vm::props
