#include "engine/commands/settings_scope.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/analysis/parts.h"
#include "engine/commands/detail.h"

namespace vm {

cmd_detail::StyleFields cmd_detail::set_style_where(dimstyle::DimStyle& style, const dimstyle::DimStyle& to,
                                                    const dimstyle::DimStyle& from, StyleFields only) {
    StyleFields set;
    if (to == from) return set;
    const dimstyle::Json now = style.to_dict(), t = to.to_dict(), f = from.to_dict();
    dimstyle::Json patch = dimstyle::Json::object();
    for (std::size_t i = 0; i < dimstyle::DimStyle::FIELDS.size(); ++i) {
        const std::string key(dimstyle::DimStyle::FIELDS[i]);
        if (only[i] && now[key] == f[key] && t[key] != f[key]) {
            patch[key] = t[key];
            set[i] = true;
        }
    }
    if (set.any()) style.update(patch);
    return set;
}

// --- the record ---------------------------------------------------------------------

namespace {

using cmd_detail::StepSetting;

// What one stretch of recording did to one setting: nothing when the value
// stayed; a change that goes on the setting's record when the record still
// ends where the stretch began, else (someone else set it in between) one
// that starts it anew.
template <class T>
void fold_one(std::optional<StepSetting<T>>& c, const T& start, const T& end) {
    if (start == end) return;
    if (c && c->after() == start)
        c->set_after(end);
    else
        c.emplace(start, end);
}

}  // namespace

class SettingsRecord {
public:
    explicit SettingsRecord(const Document& doc) { open(doc); }

    void open(const Document& doc) {
        if (frozen_ || start_) return;
        start_ = DrawingSettings::of(doc);
        layers_from_ = doc.layers.size();
    }
    // The stretch recorded since `open` joins the record, whole or, when
    // memory runs out, not at all: it is closed either way, since a stretch
    // left open would take in what others change later (a scale the user
    // picks) as the flow's own.
    void fold(const Document& doc) {
        if (!start_) return;
        const DrawingSettings start = std::move(*start_);
        start_.reset();
        const DrawingSettings now = DrawingSettings::of(doc);
        auto scale = scale_;
        auto style = style_;
        auto parts = parts_;
        auto underlays = underlays_;
        fold_one(scale, start.scale, now.scale);
        fold_one(style, start.style, now.style);
        fold_one(parts, start.parts, now.parts);
        fold_one(underlays, start.underlays, now.underlays);
        layers_.add_made(doc, layers_from_);
        // Nothing below allocates.
        scale_ = std::move(scale);
        style_ = std::move(style);
        parts_ = std::move(parts);
        underlays_ = std::move(underlays);
    }
    // Nothing more is recorded.
    void freeze(const Document& doc) {
        frozen_ = true;
        fold(doc);
    }

    // Sets each recorded setting to its value after (redo) or before (undo)
    // by the rule of cmd_detail::StepSetting.
    void set(Document& doc, bool after) {
        bool rebuild = false;
        // In place, field by field: the dimensions share this one style object.
        if (style_ && doc.dim_style) rebuild = style_->set(*doc.dim_style, after).any();
        DimScale scale = DimScale::of(doc);
        if (scale_ && scale_->set(scale, after)) {
            doc.dimscale_auto = scale.automatic;
            rebuild = true;
        }
        // Every dimension re-attached to the style and scale it had then.
        if (rebuild) {
            doc.set_dimscale(scale.k, false);
            doc.style_changed();
        }
        if (parts_ && parts_->set(doc.part_groups, after)) doc.parts_changed();
        if (underlays_ && underlays_->set(doc.underlays, after)) doc.underlays_changed();
    }

    // Put back before the redo of the step's objects: objects that name
    // them must not make them anew (with another colour).
    void put_back_layers(Document& doc) const { layers_.put_back(doc); }
    void take_out_layers(Document& doc) { layers_.take_out(doc); }

    // The recognised parts kept here that the drawing does not hold now.
    std::size_t held_bytes(const Document& doc) const {
        if (!parts_) return 0;
        std::size_t n = 0;
        for (const auto* p : {&parts_->before(), &parts_->after()})
            if (*p != doc.part_groups) n += analysis::footprint(*p);
        return n;
    }

private:
    std::optional<DrawingSettings> start_;  // while recording
    std::size_t layers_from_ = 0;
    bool frozen_ = false;
    std::optional<StepSetting<DimScale>> scale_;
    std::optional<StepSetting<dimstyle::DimStyle>> style_;
    std::optional<StepSetting<analysis::PartGroups>> parts_;
    std::optional<StepSetting<std::vector<Underlay>>> underlays_;
    cmd_detail::MadeLayers layers_;
};

DrawingSettings DrawingSettings::of(const Document& doc) {
    DrawingSettings s;
    s.scale = DimScale::of(doc);
    if (doc.dim_style) s.style = *doc.dim_style;
    s.parts = doc.part_groups;
    s.underlays = doc.underlays;
    return s;
}

// --- SettingsScope --------------------------------------------------------------

SettingsScope::SettingsScope(Document& doc) : doc_(doc), record_(std::make_shared<SettingsRecord>(doc)) {}

SettingsScope::~SettingsScope() {
    try {
        close();
    } catch (const std::bad_alloc&) {  // the step keeps the stretches recorded before
    }
}

void SettingsScope::pause() { record_->fold(doc_); }

void SettingsScope::resume() { record_->open(doc_); }

std::unique_ptr<Command> SettingsScope::carry(std::unique_ptr<Command> cmd) {
    if (!cmd || carried_) return cmd;
    // The step's own first apply is the flow's too.
    resume();
    auto step = std::make_unique<WithSettingsCmd>(doc_, record_, std::move(cmd));
    carried_ = true;
    return step;
}

PushCommand SettingsScope::pusher(PushCommand push) {
    return [this, push = std::move(push)](std::unique_ptr<Command> cmd) { push(carry(std::move(cmd))); };
}

void SettingsScope::close() { record_->freeze(doc_); }

// --- WithSettingsCmd ------------------------------------------------------------

WithSettingsCmd::WithSettingsCmd(Document& doc, std::shared_ptr<SettingsRecord> record, std::unique_ptr<Command> inner)
    : Command(inner->text()), doc_(doc), record_(std::move(record)), inner_(std::move(inner)) {}

void WithSettingsCmd::apply() {
    if (first_) {
        // What it changes is recorded by the open scope.
        inner_->apply();
        first_ = false;
        return;
    }
    record_->put_back_layers(doc_);
    inner_->apply();
    record_->set(doc_, true);
    doc_.notify();
}

void WithSettingsCmd::revert() {
    // A first apply that failed part way changed no setting of the step's.
    if (first_) {
        inner_->revert();
        return;
    }
    // Undone while its scope still records: what it recorded so far is the
    // step's, and nothing after.
    record_->freeze(doc_);
    inner_->revert();
    record_->set(doc_, false);
    record_->take_out_layers(doc_);
    doc_.notify();
}

std::size_t WithSettingsCmd::held_bytes() const { return inner_->held_bytes() + record_->held_bytes(doc_); }

}  // namespace vm
