// Selected entities as clipboard text and back: compact UTF-8 JSON under the
// program's own MIME type, so copy and paste work between tabs and between
// running instances. The text may come from any program: nothing in it is
// executed, and only listed entity kinds and their known fields are taken in.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/model/document.h"
#include "core/model/entities.h"
#include "core/services/errors.h"

namespace vm::clip {

inline constexpr std::string_view MIME = "application/x-vellomar-entities";
inline constexpr std::string_view FORMAT = "Vellomar-clip";
inline constexpr int VERSION = 1;

class ClipError : public UserError {
public:
    using UserError::UserError;
};

struct Unpacked {
    std::vector<EntityPtr> ents;  // new entities, id -1
    std::vector<int> ids;         // source ids, parallel to ents (-1 when unknown)
    Pt base;
    std::shared_ptr<const nlohmann::ordered_json> layers;  // as read (an object), null when missing
    std::optional<std::string> dim_layer;
    std::optional<double> dimscale;
    bool dimscale_auto = true;
    std::size_t out_of_range = 0;  // entities left out: beyond the drawing's range
    bool texts_cut = false;        // a text was longer than the intake allows and was cut
};

// What the door of the unpacking did, for the message of a paste: empty, or
// " · pominięto {n} obj. poza zakresem rysunku" and " · teksty dłuższe niż
// 1 MB obcięte", each when it applies.
std::string intake_note(const Unpacked& clip);

// Whether an entity class goes on the clipboard: every class of the model
// (entity_classes) and nothing else.
bool copyable(std::string_view cls);

// Box over the entities' boxes; the list must not be empty.
Box selection_bbox(const std::vector<ConstEntityPtr>& ents);

std::string pack(const Document& doc, const std::vector<int>& ids, std::optional<Pt> base = std::nullopt);
// The clip of a clipboard text, through the door of everything a drawing
// takes in (core/model/intake.h), as a file read is: entities beyond the
// drawing's range are left out (counted), texts longer than 1 MiB cut, a
// clip of more entities or vertices than a read may bring, or a base point
// beyond the range, refused whole (ClipError with a Polish message).
Unpacked unpack(std::string_view text);

// Adjusts the dimension scale after a paste (outside the undo history);
// returns whether the scale changed.
bool apply_scale(Document& doc, const Unpacked& clip, bool was_empty);

// Clones of the clip's entities moved so that the base point lies at the origin.
std::vector<EntityPtr> to_local(const Unpacked& clip);

// Creates the clip's layers that the document lacks, with the clip's colour
// and linetype only when they are valid (colour 7 and Continuous otherwise).
void ensure_layers(Document& doc, const Unpacked& clip);

// The remap of a paste: source id -> the pasted entity (ids >= 0 only). The
// paste always passes this map, also when empty, so links of pasted
// dimensions that it cannot remap are dropped (see remap_links).
std::map<int, EntityPtr> paste_remap(const Unpacked& clip, const std::vector<EntityPtr>& pasted);

// Rewrites the links of every added dimension through the remap: a linked
// source id becomes its copy's id; a link without a copy is deleted, so a
// copied dimension stays attached only to geometry copied together with it.
void remap_links(const std::vector<EntityPtr>& added, const std::map<int, EntityPtr>& remap);

}  // namespace vm::clip
