// The rows every selection has: layer, colour and (for line geometry)
// linetype. Each shows the value the selected objects share, or "*różne*";
// a choice changes the objects that differ, as one undo macro of one state
// command per object ("Warstwa → B", "Kolor → Czerwony", "Typ linii → …").
#include <QComboBox>
#include <QUndoStack>

#include <algorithm>
#include <optional>

#include "core/model/linetypes.h"
#include "engine/commands/state_cmds.h"
#include "engine/qt/undo_adapter.h"
#include "gui/panels/props/props_panel.h"
#include "gui/widgets/color_picker.h"
#include "gui/widgets/linetype_picker.h"
#include "gui/widgets/qtext.h"
#include "gui/widgets/wheel_filter.h"

namespace vm {

namespace {

constexpr std::string_view MIXED_TEXT = "*różne*";

// Objects drawn with a line of their own: everything but texts, dimensions,
// points and hatches; laser texts are cut, so they count.
bool has_line(const Entity& e) {
    switch (e.kind()) {
        case Kind::Line:
        case Kind::Circle:
        case Kind::Arc:
        case Kind::Ellipse:
        case Kind::Polyline:
        case Kind::LaserText: return true;
        case Kind::Entity:
        case Kind::PointEnt:
        case Kind::Text:
        case Kind::Hatch:
        case Kind::Dimension: return false;
    }
    return false;
}

// The one layer all the entities lie on, when it is a layer of the drawing.
const Layer* common_layer(const Document& doc, const std::vector<const Entity*>& ents) {
    if (ents.empty()) return nullptr;
    const std::string& name = ents.front()->layer;
    for (const Entity* e : ents)
        if (e->layer != name) return nullptr;
    return doc.layers.find(name);
}

}  // namespace

}  // namespace vm

namespace vm::panels {

template <class Change>
void PropertiesPanel::push_each(const std::string& macro, const std::string& text, Change change) {
    if (!doc || !undo) return;
    std::vector<std::unique_ptr<Command>> cmds;
    for (const EntityPtr& e : sel_) {
        if (doc->entities.get(e->id) != e.get()) continue;  // gone meanwhile
        EntityPtr after = e->state();
        if (!change(*after)) continue;
        cmds.push_back(std::make_unique<ChangeStateCmd>(*doc, e->id, e->state(), std::move(after), text));
    }
    qt_undo::push_macro(*undo, macro, std::move(cmds));
}

void PropertiesPanel::add_attr_rows() {
    std::vector<const Entity*> all;
    for (const EntityPtr& e : sel_) all.push_back(e.get());

    // Layer: the drawing's layers by character codes, capitals first.
    auto* layer = new QComboBox;
    layer->setObjectName("props_layer");
    wheel_->install_on(layer);
    std::vector<std::string> names = doc->layers.names();
    std::sort(names.begin(), names.end());
    const bool one_layer =
        std::all_of(all.begin(), all.end(), [&](const Entity* e) { return e->layer == all[0]->layer; });
    if (!one_layer) layer->addItem(qstr(MIXED_TEXT));
    for (const std::string& n : names) layer->addItem(qstr(n));
    layer->setCurrentIndex(one_layer ? layer->findText(qstr(all[0]->layer)) : 0);
    connect(layer, &QComboBox::activated, this, [this, layer](int i) {
        const std::string name = layer->itemText(i).toStdString();
        if (!doc || !doc->layers.contains(name)) return;  // "*różne*" changes nothing
        push_each("Warstwa → " + name, "Warstwa", [&name](Entity& s) {
            if (s.layer == name) return false;
            s.layer = name;
            return true;
        });
    });
    add_row("Warstwa", layer);

    // Colour.
    auto* color = new widgets::ColorCombo(nullptr, true);
    color->setObjectName("props_color");
    wheel_->install_on(color);
    const colors::Color c0 = all[0]->color;
    const bool one_color = std::all_of(all.begin(), all.end(), [&](const Entity* e) { return e->color == c0; });
    color->set_aci(one_color ? c0 : colors::Color(widgets::ColorCombo::MIXED));
    if (const Layer* l = common_layer(*doc, all))
        color->setToolTip("Kolor zaznaczonych obiektów. DuWarstwy = kolor warstwy „" + qstr(l->name) +
                          "”: " + widgets::aci_label(doc->layer_color(l->name)) + ".");
    connect(color, &widgets::ColorCombo::aci_chosen, this, [this](colors::Color c) {
        push_each("Kolor → " + widgets::aci_label(c).toStdString(), "Kolor", [&c](Entity& s) {
            if (s.color == c) return false;
            s.color = c;
            return true;
        });
    });
    add_row("Kolor", color);

    // Linetype: only the objects drawn with a line take part.
    std::vector<const Entity*> lined;
    std::copy_if(all.begin(), all.end(), std::back_inserter(lined), [](const Entity* e) { return has_line(*e); });
    if (lined.empty()) return;
    auto* lt = new widgets::LinetypeCombo(nullptr, true);
    lt->setObjectName("props_linetype");
    wheel_->install_on(lt);
    const auto key0 = linetypes::canonical(lined[0]->linetype);
    const bool one_lt = std::all_of(lined.begin(), lined.end(),
                                    [&](const Entity* e) { return linetypes::canonical(e->linetype) == key0; });
    if (one_lt)
        lt->set_lt(key0 ? std::optional<std::string>(std::string(*key0)) : std::nullopt);
    else
        lt->set_lt(std::string(widgets::LinetypeCombo::MIXED));
    if (const Layer* l = common_layer(*doc, lined))
        lt->setToolTip("Typ linii zaznaczonych obiektów. DuWarstwy = typ linii warstwy „" + qstr(l->name) +
                       "”: " + qstr(linetypes::label(l->linetype)) + ".");
    connect(lt, &widgets::LinetypeCombo::lt_chosen, this, [this](std::optional<std::string> want) {
        push_each("Typ linii → " + linetypes::label(want), "Typ linii", [&want](Entity& s) {
            if (!has_line(s)) return false;
            const auto key = linetypes::canonical(s.linetype);
            const bool differs = key.has_value() != want.has_value() || (key && *key != *want);
            // By layer also clears an own name that already means by layer.
            if (!differs && !(!want && s.linetype.has_value())) return false;
            s.linetype = want;
            return true;
        });
    });
    add_row("Typ linii", lt);
}

}  // namespace vm::panels
