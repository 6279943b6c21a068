// vmprobe drawtool KIND SCRIPT|- [--layer NAME]: runs one drawing tool
// headless on an empty drawing with its own undo stack, as the canvas would:
// clicks in world millimetres (passed through the locked fields), typed
// command-line text, keys, locked field values. One JSON line per step.
#include <string>
#include <vector>

#include "core/geom/num.h"
#include "core/geom/utf8.h"
#include "core/model/document.h"
#include "core/model/state_json.h"
#include "engine/commands/entity_cmds.h"
#include "engine/draw/draw_host.h"
#include "engine/draw/draw_text.h"
#include "engine/draw/records.h"
#include "engine/undo_stack.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

Pt point_arg(const std::string& s, const std::string& line) {
    const auto c = s.find(',');
    const auto x = c == std::string::npos ? std::nullopt : num::parse_finite(s.substr(0, c));
    const auto y = c == std::string::npos ? std::nullopt : num::parse_finite(s.substr(c + 1));
    if (!x || !y) throw UsageError("bad point in line: " + line);
    return {*x, *y};
}

Json entity_rows(const std::vector<EntityPtr>& ents) {
    Json a = Json::array();
    for (const auto& e : ents) a.push_back(sj::row(*e));
    return a;
}

int run_drawtool(Args& a) {
    auto start_of = [](const std::string& key) {
        const auto s = draw::draw_start(key);
        if (!s) throw UsageError("unknown drawing kind: " + key);
        return *s;
    };
    const draw::DrawStart first = start_of(a.at(0));
    const std::string script = read_input(a.at(1));
    Document doc;
    UndoStack undo;
    draw::DrawOptions opts;
    draw::DrawHost host(doc, undo.port());
    Pt cur{0, 0};
    std::string prompt = host.start(first, opts, a.option("layer").value_or("0"));
    auto record = [&](int step, const Json& line) {
        Json j{{"step", step}, {"line", line}, {"prompt", prompt}};
        draw::DrawTool* t = host.tool();
        j["tool"] = t ? Json("draw:" + std::string(to_key(t->kind))) : Json(nullptr);
        j["stage"] = t ? t->pts.size() : 0;
        j["added"] = entity_rows(host.added());
        j["undo"] = undo.undo_text();
        j["entities"] = doc.entities.size();
        return j;
    };
    print_json(record(0, nullptr));
    int step = 0;
    for (std::string_view raw : utf8::lines(script)) {
        std::string line = draw::strip(raw);
        if (line.empty() || line[0] == '#') continue;
        ++step;
        const auto sp = line.find(' ');
        const std::string verb = line.substr(0, sp);
        const std::string rest = sp == std::string::npos ? std::string() : draw::strip(line.substr(sp + 1));
        draw::DrawTool* t = host.tool();
        Json extra = Json::object();
        if (verb == "start") {
            prompt = host.start(start_of(rest), opts, a.option("layer").value_or("0"));
        } else if (verb == "cursor") {
            cur = point_arg(rest, line);
        } else if (!t && (verb == "click" || verb == "cmd" || verb == "key" || verb == "lock")) {
            prompt = "Zakończono.";
        } else if (verb == "click") {
            cur = point_arg(rest, line);
            prompt = host.apply(t->click(t->constrain(cur)));
        } else if (verb == "cmd") {
            if (rest.empty()) prompt = host.apply(t->locks.empty() ? t->finish() : t->dyn_commit(cur));
            else prompt = host.apply(t->text(rest, cur));
        } else if (verb == "key") {
            if (rest == "Esc") prompt = host.apply(t->finish());
            else if (rest == "Enter") prompt = host.apply(t->locks.empty() ? t->finish() : t->dyn_commit(cur));
            else throw UsageError("unknown key in line: " + line);
        } else if (verb == "lock") {
            const auto s2 = rest.find(' ');
            const auto v = s2 == std::string::npos ? std::nullopt : draw::_num(rest.substr(s2 + 1));
            if (!v) throw UsageError("lock needs KEY VALUE: " + line);
            t->lock(rest.substr(0, s2), *v);
        } else if (verb == "other") {
            undo.push(std::make_unique<AddEntitiesCmd>(doc, std::vector<EntityPtr>{make<PointEnt>(Pt{0, 0})}, "Inne"));
        } else if (verb == "undo") {
            undo.undo();
        } else if (verb == "redo") {
            undo.redo();
        } else if (verb == "show") {
            if (t) {
                extra["label"] = t->label(cur);
                extra["preview"] = entity_rows(t->preview(t->constrain(cur)));
                Json fs = Json::array();
                for (const auto& f : t->dyn_fields(cur))
                    fs.push_back(Json{{"key", f.key}, {"label", f.label}, {"value", f.value}, {"locked", f.locked}, {"unit", f.unit}});
                extra["fields"] = fs;
            }
        } else {
            throw UsageError("unknown step in line: " + line);
        }
        Json j = record(step, line);
        if (verb != "click" && verb != "cmd" && verb != "key") j["added"] = Json::array();
        for (auto& [key, val] : extra.items()) j[key] = val;
        print_json(j);
    }
    return 0;
}

VM_PROBE_COMMAND(Command{"drawtool",
                         "KIND SCRIPT|- [--layer NAME]\n"
                         "      steps: click X,Y | cursor X,Y | cmd [TEXT] | key Esc|Enter | lock KEY VALUE |\n"
                         "             show | start KIND | other | undo | redo",
                         run_drawtool,
                         {"layer"}});

}  // namespace
}  // namespace vm::probe
