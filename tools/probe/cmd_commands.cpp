// vmprobe commands STEP...: the command vocabulary (engine/command_table.h)
// as the command line uses it, one step after another:
//
//   scheme pl|cad           the alias scheme of the later steps
//   lookup TEXT             the command a typed text names (null), or the
//                           planned command's name
//   aliases ID | key ID     a command's effective aliases, its key label
//   suggest TEXT [LIMIT]    the hint rows for a partly typed text (default 8)
//   table                   every command and every planned one
//   history JSON [LIMIT]    a typed-entry history from stored entries
//   add TEXT | prev CURRENT | next    that history used with Enter, Up, Down
//
// Prints every step's answer; `history`, `add`, `prev` and `next` add the
// history's entries and whether it is navigating.
#include "core/geom/num.h"
#include "engine/command_table.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

namespace ct = command_table;

// An optional count after a step's argument (a step name is no number).
std::size_t count_after(Args& a, std::size_t& i, std::size_t fallback) {
    if (i + 1 >= a.size()) return fallback;
    const auto n = num::parse_int(a.at(i + 1));
    if (!n) return fallback;
    if (*n < 0) throw UsageError("a count is not negative");
    ++i;
    return static_cast<std::size_t>(*n);
}

Json opt_json(const std::optional<std::string>& v) { return v ? Json(*v) : Json(); }

Json suggestion_json(const ct::Suggestion& s) {
    return Json{{"alias", s.alias}, {"cmd", opt_json(s.cmd)}, {"name", s.name},
                {"desc", s.desc},   {"other", s.other},       {"planned", s.planned}};
}

Json table_json() {
    Json cmds = Json::array();
    for (const ct::Command& c : ct::commands())
        cmds.push_back(Json{{"id", std::string(c.id)},
                            {"name", std::string(c.name)},
                            {"desc", std::string(c.desc)},
                            {"aliases", c.aliases},
                            {"cad_primary", std::string(c.cad_primary)}});
    Json planned = Json::array();
    for (const ct::PlannedCommand& p : ct::planned_commands())
        planned.push_back(Json{{"name", std::string(p.name)}, {"aliases", p.aliases}});
    return Json{{"commands", std::move(cmds)}, {"planned", std::move(planned)}};
}

int run_commands(Args& a) {
    ct::History history;
    Json steps = Json::array();
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::string& op = a.at(i);
        Json s{{"op", op}};
        bool shows_history = false;
        if (op == "scheme") {
            ct::set_scheme(a.at(++i));
            s["scheme"] = std::string(ct::scheme_name(ct::scheme()));
        } else if (op == "lookup") {
            const std::string& text = a.at(++i);
            s["text"] = text;
            s["cmd"] = opt_json(ct::lookup(text));
            s["planned"] = opt_json(ct::planned(text));
        } else if (op == "aliases" || op == "key") {
            const std::string& id = a.at(++i);
            s["id"] = id;
            if (op == "aliases")
                s["aliases"] = ct::aliases_of(id);
            else
                s["label"] = ct::key_label(id);
        } else if (op == "suggest") {
            const std::string& text = a.at(++i);
            const std::size_t limit = count_after(a, i, 8);
            s["text"] = text;
            s["limit"] = limit;
            Json rows = Json::array();
            for (const ct::Suggestion& row : ct::suggestions(text, limit)) rows.push_back(suggestion_json(row));
            s["rows"] = std::move(rows);
        } else if (op == "table") {
            s.update(table_json());
        } else if (op == "history") {
            const Json stored = json_arg(a.at(++i));
            if (!stored.is_array()) throw UsageError("history: a JSON list of texts");
            std::vector<std::string> items;
            for (const Json& e : stored)
                if (e.is_string()) items.push_back(e.get<std::string>());
            history = ct::History(items, count_after(a, i, ct::History::DEFAULT_LIMIT));
            shows_history = true;
        } else if (op == "add") {
            history.add(a.at(++i));
            shows_history = true;
        } else if (op == "prev") {
            s["text"] = opt_json(history.prev(a.at(++i)));
            shows_history = true;
        } else if (op == "next") {
            s["text"] = opt_json(history.next());
            shows_history = true;
        } else {
            throw UsageError("unknown step: " + op);
        }
        if (shows_history) {
            s["items"] = history.items();
            s["navigating"] = history.navigating();
        }
        steps.push_back(std::move(s));
    }
    print_json(Json{{"steps", std::move(steps)}});
    return 0;
}

VM_PROBE_COMMAND(Command{"commands",
                         "STEP...   (the command table; steps: scheme pl|cad | lookup TEXT | aliases ID | key ID | "
                         "suggest TEXT [LIMIT] | table | history JSON [LIMIT] | add TEXT | prev CURRENT | next)",
                         run_commands});

}  // namespace
}  // namespace vm::probe
