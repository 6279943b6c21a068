// Small hand-made DXF drawings for the reader's tests: tag lists written as
// text DXF, read by the DXF layer and opened as a drawing.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/entities.h"
#include "core/model/hatch.h"
#include "fileio/dxf/reader.h"
#include "fileio/dxf_reader.h"

namespace vm::test::dxfin {

using Pairs = std::vector<std::pair<int, std::string>>;

// A number as DXF text.
inline std::string n(double v) { return num::shortest_plain(v); }

inline std::string tags(Pairs pairs) {
    std::string s;
    for (const auto& [code, value] : pairs) s += std::to_string(code) + "\n" + value + "\n";
    return s;
}

// A LAYER table entry: name, colour (negative = off), flags (1 frozen),
// linetype.
inline std::string layer(const std::string& name, int color = 7, int flags = 0, const std::string& lt = "CONTINUOUS") {
    return tags({{0, "LAYER"}, {2, name}, {70, std::to_string(flags)}, {62, std::to_string(color)}, {6, lt}});
}

inline std::string table(const std::string& name, const std::string& entries) {
    return tags({{0, "TABLE"}, {2, name}, {70, "0"}}) + entries + tags({{0, "ENDTAB"}});
}

inline std::string block(const std::string& name, const std::string& body, double bx = 0.0, double by = 0.0) {
    return tags({{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "0"}, {10, n(bx)}, {20, n(by)}, {30, "0"}}) + body +
           tags({{0, "ENDBLK"}});
}

// A drawing: header variables (tags after "9 $NAME"), tables, blocks and
// model-space entities; R2010 (strings in UTF-8) unless told otherwise.
struct Drawing {
    std::string version = "AC1024";
    std::string header;
    std::string tables;
    std::string blocks;
    std::string entities;
    std::string objects;

    std::string text() const {
        std::string s;
        s += tags({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, version}}) + header + tags({{0, "ENDSEC"}});
        if (!tables.empty()) s += tags({{0, "SECTION"}, {2, "TABLES"}}) + tables + tags({{0, "ENDSEC"}});
        s += tags({{0, "SECTION"}, {2, "BLOCKS"}}) + blocks + tags({{0, "ENDSEC"}});
        s += tags({{0, "SECTION"}, {2, "ENTITIES"}}) + entities + tags({{0, "ENDSEC"}});
        if (!objects.empty()) s += tags({{0, "SECTION"}, {2, "OBJECTS"}}) + objects + tags({{0, "ENDSEC"}});
        s += tags({{0, "EOF"}});
        return s;
    }
};

inline dxf_reader::Imported import_text(const std::string& text, const std::string& path = {},
                                        const dxf_reader::ImportOptions& opt = {}) {
    const dxf::Document d = dxf::read_memory(text);
    return dxf_reader::import_document(d, path, opt);
}

inline dxf_reader::Imported import_entities(const std::string& entities, const std::string& blocks = {},
                                            const std::string& tables = {}) {
    Drawing d;
    d.entities = entities;
    d.blocks = blocks;
    d.tables = tables;
    return import_text(d.text());
}

// The entities of a document in drawing order.
inline std::vector<ConstEntityPtr> all(const Document& doc) { return {doc.entities.begin(), doc.entities.end()}; }

template <class T>
std::shared_ptr<const T> only(const Document& doc) {
    EXPECT_EQ(doc.entities.size(), 1u);
    if (doc.entities.empty()) return nullptr;
    return std::dynamic_pointer_cast<const T>(ConstEntityPtr(*doc.entities.begin()));
}

inline std::string line(double x1, double y1, double x2, double y2, const std::string& layer_name = "0",
                        Pairs extra = {}) {
    return tags({{0, "LINE"}, {8, layer_name}}) + tags(extra) +
           tags({{10, n(x1)}, {20, n(y1)}, {30, "0"}, {11, n(x2)}, {21, n(y2)}, {31, "0"}});
}

// Expects two numbers equal within 1e-9.
#define EXPECT_NEAR9(a, b) EXPECT_NEAR((a), (b), 1e-9)

}  // namespace vm::test::dxfin
