// Internal: turning the tags of one record into the typed model. Used by the
// reader; not part of the layer's interface.
#pragma once

#include "fileio/dxf/document.h"

namespace vm::dxf::detail {

struct Ctx {
    Arena& arena;
    const Limits& limits;
    Audit& audit;
};

// Handle, owner and extension dictionary of a record whose type, tags and
// xdata_at are set. handle_code: 5, or 105 for DIMSTYLE entries.
void parse_record_common(Record& r, int handle_code = 5);

// Common entity properties and the typed data of its type.
void parse_entity(Entity& e, Ctx& c);
// Joins the VERTEX children of a POLYLINE into its vertex list.
void finish_polyline(Entity& e, Ctx& c);

void parse_object(Object& o, Ctx& c);

// Table entries by their record type; the entry's Record part must be set.
void parse_layer(Layer& l);
void parse_linetype(Linetype& l, Ctx& c);
void parse_style(TextStyle& s);
void parse_block_record(BlockRecord& b);
void parse_vport(VPort& v);
void parse_table_entry(TableEntry& t);
void parse_block(Block& b);
void parse_class(Class& k);

// Boundary paths and pattern of HATCH and MPOLYGON; MULTILEADER.
void parse_hatch(Entity& e, Tags tags, Ctx& c);
void parse_mleader(Entity& e, Tags tags, Ctx& c);

// Sets common entity properties that a typed parser met after the subclass
// markers (files that put them elsewhere); false for any other code.
bool late_common(Entity& e, const Tag& t);

}  // namespace vm::dxf::detail
