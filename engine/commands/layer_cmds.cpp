#include "engine/commands/layer_cmds.h"

namespace vm {

LayerColorCmd::LayerColorCmd(Document& doc, const std::string& layer, std::int64_t color)
    : Command("Kolor warstwy " + layer), doc_(doc), layer_(layer), after_(color) {
    if (const Layer* l = doc.layers.find(layer)) before_ = l->color;
}

void LayerColorCmd::set(std::int64_t color) {
    if (Layer* l = doc_.layers.find(layer_); l && before_) {
        l->color = color;
        doc_.layers_changed();
    }
    doc_.notify();
}

LayerLinetypeCmd::LayerLinetypeCmd(Document& doc, const std::string& layer, std::string linetype)
    : Command("Typ linii warstwy " + layer), doc_(doc), layer_(layer), after_(std::move(linetype)) {
    if (const Layer* l = doc.layers.find(layer)) before_ = l->linetype;
}

void LayerLinetypeCmd::set(const std::string& linetype) {
    if (Layer* l = doc_.layers.find(layer_); l && before_) {
        l->linetype = linetype;
        doc_.layers_changed();
    }
    doc_.notify();
}

}  // namespace vm
