#include "engine/commands/settings_scope.h"

#include <utility>

namespace vm {

namespace {

// Sets the settings to `to` where the drawing still has `expect` (what the
// step left there, or what its undo gave back); a setting the user changed
// outside the history meanwhile stays. Records what it changed.
void set_settings(Document& doc, const DrawingSettings& to, const DrawingSettings& expect) {
    bool rebuild = false;
    if (doc.dim_style && *doc.dim_style == expect.style && !(*doc.dim_style == to.style)) {
        // In place: the dimensions share this one style object.
        *doc.dim_style = to.style;
        rebuild = true;
    }
    double k = doc.dimscale;
    if (doc.dimscale == expect.dimscale && doc.dimscale != to.dimscale) {
        k = to.dimscale;
        rebuild = true;
    }
    if (doc.dimscale_auto == expect.dimscale_auto && doc.dimscale_auto != to.dimscale_auto) {
        doc.dimscale_auto = to.dimscale_auto;
        doc.style_changed();
    }
    // Every dimension re-attached to the style and scale it had then.
    if (rebuild) {
        doc.set_dimscale(k, false);
        doc.style_changed();
    }
    if (doc.part_groups == expect.parts && doc.part_groups != to.parts) {
        doc.part_groups = to.parts;
        doc.parts_changed();
    }
    if (doc.underlays == expect.underlays && doc.underlays != to.underlays) {
        doc.underlays = to.underlays;
        doc.underlays_changed();
    }
}

}  // namespace

DrawingSettings DrawingSettings::of(const Document& doc) {
    DrawingSettings s;
    s.dimscale = doc.dimscale;
    s.dimscale_auto = doc.dimscale_auto;
    if (doc.dim_style) s.style = *doc.dim_style;
    s.parts = doc.part_groups;
    s.underlays = doc.underlays;
    return s;
}

// --- SettingsScope --------------------------------------------------------------

SettingsScope::SettingsScope(Document& doc)
    : doc_(doc),
      before_(std::make_shared<const DrawingSettings>(DrawingSettings::of(doc))),
      layers_from_(doc.layers.size()) {}

std::unique_ptr<Command> SettingsScope::carry(std::unique_ptr<Command> cmd) {
    if (!cmd || carried_) return cmd;
    carried_ = true;
    auto step = std::make_unique<WithSettingsCmd>(doc_, before_, layers_from_, std::move(cmd));
    link_ = step->link();
    return step;
}

PushCommand SettingsScope::pusher(PushCommand push) {
    return [this, push = std::move(push)](std::unique_ptr<Command> cmd) { push(carry(std::move(cmd))); };
}

void SettingsScope::close() {
    if (const std::shared_ptr<WithSettingsCmd::Link> l = link_.lock()) l->step->settle();
    link_.reset();
}

// --- WithSettingsCmd ------------------------------------------------------------

WithSettingsCmd::WithSettingsCmd(Document& doc, std::shared_ptr<const DrawingSettings> before,
                                 std::size_t layers_from, std::unique_ptr<Command> inner)
    : Command(inner->text()),
      doc_(doc),
      before_(std::move(before)),
      inner_(std::move(inner)),
      link_(std::make_shared<Link>(Link{this})) {
    layers_.begin(layers_from);
}

void WithSettingsCmd::apply() {
    if (first_) {
        inner_->apply();
        first_ = false;
        settle();
        return;
    }
    // The layers first: objects that name them must not make them anew
    // (with another colour).
    layers_.put_back(doc_);
    inner_->apply();
    set_settings(doc_, after_, *before_);
    doc_.notify();
    undone_ = false;
}

void WithSettingsCmd::revert() {
    inner_->revert();
    // A first apply that failed part way changed no setting of the step's.
    if (first_) return;
    set_settings(doc_, *before_, after_);
    layers_.take_out(doc_);
    doc_.notify();
    undone_ = true;
}

std::size_t WithSettingsCmd::held_bytes() const { return inner_->held_bytes(); }

void WithSettingsCmd::settle() {
    // Before the first apply there is nothing of the step yet; once undone,
    // the drawing's settings are no longer the step's.
    if (first_ || undone_) return;
    after_ = DrawingSettings::of(doc_);
    layers_.end(doc_);
}

}  // namespace vm
