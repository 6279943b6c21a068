// vmprobe edit OP FILE OUT [args] [--undo UNDO_OUT] [writer options]: one
// editing operation (tools/probe/edit_ops.h) applied to the drawing of FILE
// through the undo stack, as the canvas applies it; OUT, and UNDO_OUT (the
// drawing after undoing the operation's steps, in its entities' id order,
// which must equal FILE's), are written by their extension. Prints the
// operation's message, what the steps changed, removed and added, and
// whether the undone drawing equals the input.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>

#include "core/geom/num.h"
#include "core/model/document.h"
#include "core/model/state_json.h"
#include "engine/commands/edit_cmd.h"
#include "engine/undo_stack.h"
#include "tools/probe/convert.h"
#include "tools/probe/edit_ops.h"
#include "tools/probe/probe.h"

namespace vm::probe {

namespace {

std::vector<EditOp>& edit_registry() {
    static std::vector<EditOp> ops;
    return ops;
}

std::vector<std::pair<std::string, Json>>& extra_fields() {
    static std::vector<std::pair<std::string, Json>> fields;
    return fields;
}

const EditOp& find_op(const std::string& name) {
    for (const EditOp& op : edit_registry())
        if (op.name == name) return op;
    std::string known;
    for (const EditOp& op : edit_registry()) known += (known.empty() ? "" : ", ") + op.name;
    throw UsageError("unknown edit operation '" + name + "' (known: " + known + ")");
}

Json write(Document& doc, const std::string& path, Args& a) {
    const DocWriter* w = find_writer(path);
    if (!w) throw UsageError("writing " + extension_of(path) + " files is not available in this build");
    return (*w)(doc, path, a);
}

int run_edit(Args& a) {
    if (a.size() == 1 && a.at(0) == "list") {
        for (const EditOp& op : edit_registry()) {
            const std::string line = op.name + " FILE OUT " + op.usage + "\n";
            std::fputs(line.c_str(), stdout);
        }
        return 0;
    }
    if (a.size() < 3) throw UsageError("needs OP FILE OUT");
    const EditOp& op = find_op(a.at(0));
    const std::vector<std::string> rest(a.positional().begin() + 3, a.positional().end());
    std::unique_ptr<Document> doc = read_document(a.at(1));
    // The drawing as read, for the comparison after undoing: built only
    // when that is asked for, as it costs as much as the whole drawing.
    const std::optional<std::string> undo_out = a.option("undo");
    std::optional<Json> before;
    if (undo_out) before = document_json(*doc, "");

    UndoStack stack;
    Json changed = Json::array(), removed = Json::array(), added = Json::array(), labels = Json::array();
    auto add_rows = [&](const std::vector<EntityPtr>& adds) {
        for (const EntityPtr& e : adds) {
            Json row = sj::row(*e);
            row["id"] = e->id;
            added.push_back(std::move(row));
        }
    };
    PushEdit push{[&](Edit edit, std::string_view label, std::optional<EditCmd::Remaps> remaps) {
                      for (const auto& [id, st] : edit.changes) changed.push_back(id);
                      for (int id : edit.removes) removed.push_back(id);
                      const std::vector<EntityPtr> adds = edit.adds;
                      labels.push_back(std::string(label));
                      stack.push(std::make_unique<EditCmd>(*doc, std::move(edit), label, std::move(remaps)));
                      add_rows(adds);
                  },
                  {}};
    // What a finished command did is read from the drawing before and after.
    push.command = [&](std::unique_ptr<vm::Command> cmd) {
        const std::vector<int> before_ids = doc->entities.ids();
        const std::set<int> before_set(before_ids.begin(), before_ids.end());
        labels.push_back(cmd->text());
        stack.push(std::move(cmd));
        std::set<int> now;
        std::vector<EntityPtr> adds;
        for (const auto& e : doc->entities) {
            now.insert(e->id);
            if (!before_set.count(e->id)) adds.push_back(doc->entities.get_ptr(e->id));
        }
        for (int id : before_ids)
            if (!now.count(id)) removed.push_back(id);
        add_rows(adds);
    };
    const std::string msg = op.run(*doc, rest, push);

    Json j;
    j["op"] = op.name;
    j["msg"] = msg;
    j["steps"] = std::move(labels);
    j["changed"] = std::move(changed);
    j["removed"] = std::move(removed);
    j["added"] = std::move(added);
    j["entities"] = doc->entities.size();
    j["out"] = write(*doc, a.at(2), a);
    if (undo_out) {
        while (stack.can_undo()) stack.undo();
        j["undo"] = write(*doc, *undo_out, a);
        j["undo_equal"] = document_json(*doc, "") == *before;
    }
    for (auto& [key, value] : extra_fields()) j[key] = std::move(value);
    print_json(j);
    return 0;
}

}  // namespace

bool register_edit_op(EditOp op) {
    edit_registry().push_back(std::move(op));
    return true;
}

const std::vector<EditOp>& edit_ops() { return edit_registry(); }

double arg_number(const std::vector<std::string>& args, std::size_t i) {
    if (i >= args.size()) throw UsageError("missing argument " + num::int_text(static_cast<long long>(i + 1)));
    const auto v = num::parse_finite(args[i]);
    if (!v) throw UsageError("not a number: " + args[i]);
    return *v;
}

Pt arg_point(const std::vector<std::string>& args, std::size_t i) { return {arg_number(args, i), arg_number(args, i + 1)}; }

int arg_entity(const Document& doc, const std::vector<std::string>& args, std::size_t i, Pt near) {
    if (i >= args.size()) throw UsageError("missing entity id");
    if (args[i] != "@") {
        const auto v = num::parse_int(args[i]);
        if (!v) throw UsageError("not an entity id: " + args[i]);
        return static_cast<int>(*v);
    }
    int best = -1;
    double best_d = std::numeric_limits<double>::infinity();
    for (const ConstEntityPtr& e : doc.visible_entities()) {
        const double d = e->distance(near.x, near.y);
        if (d < best_d) {
            best_d = d;
            best = e->id;
        }
    }
    return best;
}

std::vector<const Entity*> arg_selection(const Document& doc, const std::vector<std::string>& args, std::size_t i) {
    std::vector<const Entity*> out;
    if (i >= args.size()) {
        for (const ConstEntityPtr& e : doc.visible_entities()) out.push_back(e.get());
    } else {
        for (; i < args.size(); ++i) {
            const auto v = num::parse_int(args[i]);
            if (!v) throw UsageError("not an entity id: " + args[i]);
            if (const Entity* e = doc.entities.get(static_cast<int>(*v))) out.push_back(e);
        }
    }
    std::sort(out.begin(), out.end(), [](const Entity* a, const Entity* b) { return a->id < b->id; });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void report_field(std::string key, Json value) { extra_fields().emplace_back(std::move(key), std::move(value)); }

namespace {

// Operations register from other files in any order, so the usage names
// where to find them instead of listing them.
VM_PROBE_COMMAND(Command{"edit",
                         "OP FILE OUT [args] [--undo UNDO_OUT] [--version V] [--contours-only]   (an editing "
                         "operation through the undo stack; FILE: .json, .dxf; OUT, UNDO_OUT: .json, .dxf; "
                         "`vmprobe edit list` lists the operations and their args)",
                         run_edit,
                         {"undo", "version"}});

}  // namespace

}  // namespace vm::probe
