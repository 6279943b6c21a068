// Typed data of table entries, blocks, classes and objects.
#include <vector>

#include "fileio/dxf/parse.h"

namespace vm::dxf::detail {
namespace {

// Fills table entries, blocks, classes and a few object types from their tag lists. The parsers
// walk the record's body, store values by group code and skip codes they do not know, so a field
// without a tag keeps its default. Table records, blocks and classes are written in place, while
// parse_object builds a separate struct in the arena and attaches it to the object. Handle and
// owner are read here only for objects, through parse_record_common. References to other records
// stay plain handles, and nothing here looks them up.
inline void set2(Vec2& p, const Tag& t, int base) {
    if (t.code == base) p.x = t.num.f;
    else p.y = t.num.f;
}

// Any code other than base and base + 10 lands in z, so the caller's case labels must admit
// exactly the three codes of the point.
inline void set3(Vec3& p, const Tag& t, int base) {
    if (t.code == base) p.x = t.num.f;
    else if (t.code == base + 10) p.y = t.num.f;
    else p.z = t.num.f;
}

}  // namespace

// Minimal reading for a table entry: just name and flags. The first non-empty name wins.
void parse_table_entry(TableEntry& e) {
    for (const Tag& t : e.body()) {
        if (t.code == 2 && e.name.empty()) e.name = t.str();
        else if (t.code == 70) {
            e.flags = static_cast<int>(t.num.i);
            // Stops at the flags, so a later code 2 or 70 with a type-specific meaning cannot
            // interfere.
            break;
        }
    }
}

// Flat mapping in which the last tag of a code wins. Plot style and material are kept as handles.
void parse_layer(Layer& l) {
    for (const Tag& t : l.body()) {
        switch (t.code) {
        case 2: l.name = t.str(); break;
        case 70: l.flags = static_cast<int>(t.num.i); break;
        // The sign is kept, because a negative colour number marks a layer that is switched off.
        case 62: l.color = static_cast<int>(t.num.i); break;
        // Keeps just the 24 colour bits, as late_common does for entities.
        case 420: l.true_color = static_cast<std::int32_t>(t.num.i & 0xFFFFFF); break;
        case 6: l.linetype = t.str(); break;
        case 290: l.plot = t.num.i != 0; break;
        case 370: l.lineweight = static_cast<int>(t.num.i); break;
        case 390: l.plotstyle = static_cast<std::uint64_t>(t.num.i); break;
        case 347: l.material = static_cast<std::uint64_t>(t.num.i); break;
        default: break;
        }
    }
}

// Counts the dashes (code 49) first to size the array, then fills it in a second pass over the
// same body.
void parse_linetype(Linetype& l, Ctx& c) {
    std::size_t n = 0;
    for (const Tag& t : l.body()) n += t.code == 49;
    auto els = c.arena.array<LinetypeElement>(n);
    std::ptrdiff_t k = -1;
    for (const Tag& t : l.body()) {
        if (t.code == 49) {
            // Each 49 opens the next element. For lengths 0.5 and -0.25 followed by a 74, els[0]
            // is 0.5, els[1] is -0.25, and the 74 goes to els[1].
            els[static_cast<std::size_t>(++k)].length = t.num.f;
            continue;
        }
        // Before the first 49 the codes describe the linetype itself. Afterwards they belong to
        // the element opened last, so a code 40 there no longer touches total_length.
        if (k < 0) {
            switch (t.code) {
            case 2: l.name = t.str(); break;
            case 70: l.flags = static_cast<int>(t.num.i); break;
            case 3: l.description = t.str(); break;
            case 72: l.alignment = static_cast<int>(t.num.i); break;
            case 40: l.total_length = t.num.f; break;
            default: break;
            }
            continue;
        }
        auto& el = els[static_cast<std::size_t>(k)];
        switch (t.code) {
        case 74: el.type = static_cast<int>(t.num.i); break;
        case 75: el.shape = static_cast<int>(t.num.i); break;
        case 340: el.style = static_cast<std::uint64_t>(t.num.i); break;
        case 46: el.scale = t.num.f; break;
        case 50: el.rotation = t.num.f; break;
        case 44: el.x = t.num.f; break;
        case 45: el.y = t.num.f; break;
        case 9: el.text = t.str(); break;
        default: break;
        }
    }
    l.elements = els;
}

// Reads the ordinary style fields from the body first, then the font data from the extended data.
void parse_style(TextStyle& s) {
    for (const Tag& t : s.body()) {
        switch (t.code) {
        case 2: s.name = t.str(); break;
        case 70: s.flags = static_cast<int>(t.num.i); break;
        case 40: s.fixed_height = t.num.f; break;
        case 41: s.width = t.num.f; break;
        case 50: s.oblique = t.num.f; break;
        case 71: s.generation = static_cast<int>(t.num.i); break;
        case 42: s.last_height = t.num.f; break;
        case 3: s.font = t.str(); break;
        case 4: s.bigfont = t.str(); break;
        default: break;
        }
    }
    // TrueType extended font data: XDATA ACAD with the family name (1000)
    // and style flags (1071: italic 0x1000000, bold 0x2000000, as CAD
    // programs write them; the low bits are pitch, family and character set).
    Tags x = s.xdata("ACAD");
    // The first 1000 gives the family, and a 1071 counts only after it. Flags 0x3000022 mean
    // italic and bold, 0x1000022 italic alone. Reading ends at that 1071, so later values cannot
    // overwrite the result.
    for (const Tag& t : x) {
        if (t.code == 1000 && !s.has_font_data) {
            s.has_font_data = true;
            s.family = t.str();
        } else if (t.code == 1071 && s.has_font_data) {
            s.italic = (t.num.i & 0x1000000) != 0;
            s.bold = (t.num.i & 0x2000000) != 0;
            break;
        }
    }
}

// Code 70 holds the units here, not flags as in the other table records.
void parse_block_record(BlockRecord& b) {
    for (const Tag& t : b.body()) {
        switch (t.code) {
        case 2: b.name = t.str(); break;
        case 340: b.layout = static_cast<std::uint64_t>(t.num.i); break;
        case 70: b.units = static_cast<int>(t.num.i); break;
        case 280: b.explodable = t.num.i != 0; break;
        case 281: b.scalable = t.num.i != 0; break;
        default: break;
        }
    }
}

// The case labels group the codes of each point, which set2 and set3 rely on to tell the
// coordinates apart.
void parse_vport(VPort& v) {
    for (const Tag& t : v.body()) {
        switch (t.code) {
        case 2: v.name = t.str(); break;
        case 70: v.flags = static_cast<int>(t.num.i); break;
        case 10: case 20: set2(v.lower_left, t, 10); break;
        case 11: case 21: set2(v.upper_right, t, 11); break;
        case 12: case 22: set2(v.center, t, 12); break;
        case 13: case 23: set2(v.snap_base, t, 13); break;
        case 14: case 24: set2(v.snap_spacing, t, 14); break;
        case 15: case 25: set2(v.grid_spacing, t, 15); break;
        case 16: case 26: case 36: set3(v.direction, t, 16); break;
        case 17: case 27: case 37: set3(v.target, t, 17); break;
        case 40: v.height = t.num.f; break;
        case 41: v.aspect = t.num.f; break;
        case 42: v.lens = t.num.f; break;
        case 50: v.snap_rotation = t.num.f; break;
        case 51: v.twist = t.num.f; break;
        default: break;
        }
    }
}

// Reads the block's header only. The base point takes all three coordinates through set3.
void parse_block(Block& b) {
    for (const Tag& t : b.body()) {
        switch (t.code) {
        case 2: b.name = t.str(); break;
        case 3: b.name2 = t.str(); break;
        case 70: b.flags = static_cast<int>(t.num.i); break;
        case 10: case 20: case 30: set3(b.base, t, 10); break;
        case 1: b.xref_path = t.str(); break;
        case 4: b.description = t.str(); break;
        case 8: b.layer = t.str(); break;
        case 67: b.paperspace = t.num.i != 0; break;
        default: break;
        }
    }
    // Code 2 has priority wherever it stands in the record; the name from code 3 is used only if
    // the first is missing or empty.
    if (b.name.empty()) b.name = b.name2;
}

// Codes 280 and 281 are stored as booleans, so a nonzero number counts as true.
void parse_class(Class& k) {
    for (const Tag& t : k.body()) {
        switch (t.code) {
        case 1: k.dxf_name = t.str(); break;
        case 2: k.cpp_name = t.str(); break;
        case 3: k.app_name = t.str(); break;
        case 90: k.flags = static_cast<int>(t.num.i); break;
        case 91: k.instances = static_cast<int>(t.num.i); break;
        case 280: k.proxy = t.num.i != 0; break;
        case 281: k.is_entity = t.num.i != 0; break;
        default: break;
        }
    }
}

// Common fields are read for all objects, but only dictionaries, image definitions and layouts get
// typed data. For other types, kind and data stay untouched.
void parse_object(Object& o, Ctx& c) {
    parse_record_common(o);
    const std::string_view type = o.type;
    if (type == "DICTIONARY" || type == "ACDBDICTIONARYWDFLT") {
        o.kind = ObjectType::Dictionary;
        auto* d = c.arena.make<DictionaryData>();
        // Grows on the heap because the entries are not counted beforehand.
        std::vector<DictEntry> entries;
        bool in_group = false;
        // True between a name and its handle, so each name takes just the first handle after it
        // and a handle without a name is ignored.
        bool pending = false;
        for (const Tag& t : o.body()) {
            if (t.code == 102) {
                in_group = !t.str().empty() && t.str().front() == '{';
                continue;
            }
            // Without this, a 360 inside a group could be taken for the handle of an entry.
            if (in_group) continue;
            switch (t.code) {
            case 3:
                // The handle starts at 0 and stays so if none follows. For the tags 3 A, 350 1F, 3
                // B, 3 C, 360 2A the result is A = 1F, B = 0, C = 2A.
                entries.push_back({t.str(), 0});
                pending = true;
                break;
            case 350:
            case 360:
                if (pending) {
                    entries.back().handle = static_cast<std::uint64_t>(t.num.i);
                    pending = false;
                }
                break;
            case 280: d->hard_owner = t.num.i != 0; break;
            case 281: d->cloning = static_cast<int>(t.num.i); break;
            default: break;
            }
        }
        // The vector ends with this branch, so the entries must go to the arena before the data is
        // attached.
        d->entries = c.arena.copy(std::span<const DictEntry>(entries));
        o.data = d;
    } else if (type == "IMAGEDEF") {
        o.kind = ObjectType::ImageDef;
        // Codes 10 and 20 fill the image size, 11 and 21 the size of one pixel. Only the file name
        // is stored; the image is not opened.
        auto* d = c.arena.make<ImageDefData>();
        for (const Tag& t : o.body()) {
            switch (t.code) {
            case 1: d->file_name = t.str(); break;
            case 10: d->size.x = t.num.f; break;
            case 20: d->size.y = t.num.f; break;
            case 11: d->pixel_size.x = t.num.f; break;
            case 21: d->pixel_size.y = t.num.f; break;
            case 280: d->loaded = t.num.i != 0; break;
            case 281: d->units = static_cast<int>(t.num.i); break;
            default: break;
            }
        }
        o.data = d;
    } else if (type == "LAYOUT") {
        o.kind = ObjectType::Layout;
        auto* d = c.arena.make<LayoutData>();
        // The same codes mean other things in the plot settings part of a LAYOUT, so values count
        // only while the last marker was AcDbLayout.
        bool layout_part = false;
        for (const Tag& t : o.body()) {
            if (t.code == 100) {
                layout_part = t.str() == "AcDbLayout";
                continue;
            }
            if (!layout_part) continue;
            switch (t.code) {
            case 1: d->name = t.str(); break;
            case 70: d->flags = static_cast<int>(t.num.i); break;
            case 71: d->tab_order = static_cast<int>(t.num.i); break;
            // The owner is also a 330, but it stands before the AcDbLayout marker;
            // parse_record_common has already taken it.
            case 330: d->block_record = static_cast<std::uint64_t>(t.num.i); break;
            default: break;
            }
        }
        o.data = d;
    }
}

}  // namespace vm::dxf::detail
