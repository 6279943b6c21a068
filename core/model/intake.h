// What a drawing takes in from outside the program's own editing (a file
// read, a paste from the clipboard, which may hold anything any program put
// there): the one set of rules both doors apply.
//   - every entity within the drawing's range (within_drawing: finite
//     numbers, MAX_DRAWING_MM);
//   - texts of at most MAX_TEXT_BYTES bytes, longer ones cut at the start
//     of a character;
//   - at most MAX_ENTITIES entities and MAX_VERTICES vertices in all, so
//     that what is taken in ends in seconds and a few hundred megabytes.
// The readers count against these in their budget (fileio/readers/
// budget.h); the clipboard in its unpacking (core/edit/clip.h).
//
//   intake::cut("…2 MB…")   -> its first 1 MiB, ending before a whole character
//   intake::vertices_of(a polyline of 7 vertices) -> 7
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/model/entities.h"

namespace vm::intake {

// Vertices of the drawing, copies counted by the geometry they bring (a
// circle or a line is 1 or 2, a polyline its vertices).
inline constexpr std::uint64_t MAX_VERTICES = 10'000'000;
inline constexpr std::uint64_t MAX_ENTITIES = 2'000'000;
// Bytes of one text; longer ones are cut.
inline constexpr std::size_t MAX_TEXT_BYTES = 1u << 20;
// The note of a drawing whose texts were cut.
inline constexpr std::string_view TEXT_CUT_NOTE = "teksty dłuższe niż 1 MB obcięte";

// The text as it may be stored: the whole when short enough, else its first
// MAX_TEXT_BYTES bytes less a character cut in two.
std::string_view cut(std::string_view text);

// The vertices an entity brings: a polyline its vertices, a hatch the points
// of its loops, a line and a dimension their points, the others 1.
std::uint64_t vertices_of(const Entity& e);

// Cuts the texts an entity carries (a text's or laser text's lines, a
// dimension's label) to MAX_TEXT_BYTES; whether one was cut. The entity is
// invalidated when it changes.
bool cut_texts(Entity& e);

}  // namespace vm::intake
