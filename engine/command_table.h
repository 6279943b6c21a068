// The command vocabulary: every command the canvas can run with its Polish
// name, description and the aliases a user may type; the commands that are
// announced but not in the program yet; the two alias schemes; hints for a
// partly typed text; and the history of typed entries.
//
// Command ids are plain tool names ("move") or carry a prefix: "draw:" and
// a drawing-tool kind, "dim:" and a dimension kind, "ul:" and an underlay
// mode, "toggle:" and a drafting aid, "app:" and a main-window command.
//
// Aliases are compared in normalized form (upper case, no Polish
// diacritics, Ł as L), so case, blanks around and diacritics never matter.
// Two schemes settle the few aliases that mean different things to Polish
// users and to users of the customary CAD set:
//
//     lookup("przesuń", Scheme::Pl)  -> "move"
//     lookup("O", Scheme::Pl)        -> "draw:circle";  lookup("O", Scheme::Cad) -> "offset"
//     lookup("P", Scheme::Cad)       -> nothing (planned: "PRZESUŃ WIDOK (PAN)")
//     key_label("rotate", Scheme::Cad) -> "RO · OB"
//     suggestions("pr")              -> PR, PRINT, PROPS, PRZESUŃ, PREVIEW, PRZERWIJ, WP, PP
//
// The current scheme is process-wide state of the GUI thread (no locking).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm::command_table {

enum class Scheme { Pl, Cad };

struct Command {
    std::string_view id;
    std::string_view name;  // Polish name
    std::string_view desc;  // one-line Polish description
    std::vector<std::string> aliases;  // stored upper case; the first is the Polish primary
    std::string_view cad_primary;      // the alias leading the cad list; empty for none
};

// Every command, in table order (which breaks ties between suggestions).
const std::vector<Command>& commands();
// The command of an id, or null.
const Command* find(std::string_view id);

struct PlannedCommand {
    std::string_view name;  // display name used by messages and hints
    std::vector<std::string> aliases;
};
// The commands announced but not in the program yet, in order.
const std::vector<PlannedCommand>& planned_commands();

// The aliases that name another command in the cad scheme, and the cad
// scheme's planned alias (P is the planned pan there).
struct AliasTarget {
    std::string_view alias;
    std::string_view target;  // a command id, or a planned display name
};
const std::vector<AliasTarget>& cad_overrides();
const std::vector<AliasTarget>& cad_planned();

// Upper case, no Polish diacritics (NFD marks dropped), Ł as L, trimmed.
// Letters are mapped for the Latin, Greek and Cyrillic scripts; "Ø" and
// other letters without a decomposition stay.
std::string norm(std::string_view text);

Scheme scheme();
// "cad" in any case selects the cad scheme, anything else "pl"; rewrites
// cmd_alias().
void set_scheme(std::string_view name);
void set_scheme(Scheme s);
std::string_view scheme_name(Scheme s);  // "pl" / "cad", as stored in settings

// Every command id to its primary alias in the current scheme. The same map
// object for the whole process: set_scheme rewrites it in place, so every
// holder sees the new primaries.
const std::map<std::string, std::string, std::less<>>& cmd_alias();

// The effective aliases of a command, the primary first; empty for an
// unknown id.
std::vector<std::string> aliases_of(std::string_view cmd, std::optional<Scheme> sch = std::nullopt);
// The first effective alias, or the id itself when there is none.
std::string primary(std::string_view cmd, std::optional<Scheme> sch = std::nullopt);
// The shortcut label of the help window ("RO · OB" in the cad scheme).
std::string key_label(std::string_view cmd, std::optional<Scheme> sch = std::nullopt);
// The command a typed text names, or nothing.
std::optional<std::string> lookup(std::string_view text, std::optional<Scheme> sch = std::nullopt);
// The display name of a planned command the text names in the current
// scheme, or nothing.
std::optional<std::string> planned(std::string_view text);

struct Suggestion {
    std::string alias;  // goes into the command field when chosen
    std::optional<std::string> cmd;  // none for a planned command
    std::string name;
    std::string desc;
    std::vector<std::string> other;  // the command's other effective aliases
    bool planned = false;
};
inline constexpr std::string_view PLANNED_DESC = "jeszcze nie ma w programie";

// At most `limit` hint rows for a partly typed text in the current scheme,
// best first: exact aliases, alias prefixes, name prefixes, name parts,
// then planned commands.
std::vector<Suggestion> suggestions(std::string_view text, std::size_t limit = 8);

// The typed-command history of one command line, stepped through with
// Up (prev) and Down (next).
class History {
public:
    static constexpr std::size_t DEFAULT_LIMIT = 100;

    // Earlier entries, oldest first: blank ones dropped, the last `limit`
    // kept as they are.
    explicit History(const std::vector<std::string>& items = {}, std::size_t limit = DEFAULT_LIMIT);

    const std::vector<std::string>& items() const { return items_; }
    std::size_t limit() const { return limit_; }
    bool navigating() const { return pos_.has_value(); }

    // Ends navigation; stores the trimmed text as the newest entry (an equal
    // older entry moves up; blanks and a repeat of the newest are ignored).
    void add(std::string_view text);
    // One entry older; `current` is kept as the draft when navigation starts.
    std::optional<std::string> prev(std::string_view current);
    // One entry newer; past the newest, the draft (navigation ends).
    std::optional<std::string> next();
    void reset() { pos_.reset(); }

private:
    std::vector<std::string> items_;
    std::size_t limit_;
    std::optional<std::size_t> pos_;
    std::string draft_;
};

}  // namespace vm::command_table
