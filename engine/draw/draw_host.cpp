/*
 * Drives one drawing tool against a document. Starting a tool replaces the previous one and
 * forgets its steps; each result is then turned into an undo or a pushed command, and the answer
 * is the text to show. The undo stack's newest serial is compared with the steps pushed here,
 * which decides whether the tool may take one back.
 */
#include "engine/draw/draw_host.h"

#include "core/model/document.h"
#include "engine/commands/entity_cmds.h"

namespace vm::draw {

std::string current_layer_name(const Document& doc) {
    const std::string& name = doc.current_layer;
    return !name.empty() && name != "0" && doc.layers.contains(name) ? name : "0";
}

std::string current_layer(Document& doc) {
    std::string name = current_layer_name(doc);
    if (name == "0" && !doc.layers.contains("0")) doc.ensure_layer("0", 7);
    return name;
}

bool set_draw_layer(Document& doc, const std::string& name, DrawTool* running) {
    if (!doc.layers.contains(name)) return false;
    doc.current_layer = name;
    if (running) running->layer = name;
    return true;
}

std::string DrawHost::start(DrawStart s, DrawOptions& opts, std::string layer) {
    if (s.kind == DrawKind::Rect) opts.rect_square = s.square;
    own_steps_.clear();
    added_.clear();
    tool_ = std::make_unique<DrawTool>(s.kind, opts, std::move(layer));
    // The callback captures this host, so the host must stay at the same address for as long as
    // the tool can call it.
    tool_->own_step_is_newest = [this] { return !own_steps_.empty() && undo_.newest_serial() == own_steps_.back(); };
    return tool_->prompt();
}

std::string DrawHost::apply(DrawResult res, bool quiet) {
    added_.clear();
    if (!tool_) return {};
    if (res.undo_last) {
        // The tool asked first (own_step_is_newest); this guards a result
        // that did not.
        const bool own_newest = !own_steps_.empty() && undo_.newest_serial() == own_steps_.back();
        if (own_newest) {
            // The serial goes together with its step, so a second undo is compared with the step
            // before it.
            own_steps_.pop_back();
            undo_.undo();
        } else {
            res.msg = "Nie ma czego cofnąć.  " + tool_->prompt();
        }
    }
    if (!res.add.empty()) {
        for (EntityPtr& e : res.add) {
            if (!e->color) e->color = cur_color;
            if (!e->linetype) e->linetype = cur_linetype;
        }
        added_ = res.add;
        undo_.push(std::make_unique<AddEntitiesCmd>(doc_, res.add, kind_noun(tool_->kind)));
        // Read after the push, so the serial is that of the command just added.
        own_steps_.push_back(undo_.newest_serial());
    }
    // Ending comes last because the push above still reads the tool's kind.
    if (res.done) {
        tool_.reset();
        own_steps_.clear();
        if (quiet) return {};
        if (!res.msg.empty()) return res.msg;
        if (added_.empty()) return "Zakończono.";
        std::string s = "Dodano: ";
        for (std::size_t i = 0; i < added_.size(); ++i) s += (i ? ", " : "") + std::string(added_[i]->type());
        return s;
    }
    return res.msg.empty() ? tool_->prompt() : res.msg;
}

}  // namespace vm::draw
