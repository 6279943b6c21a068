// Plain text of TEXT, ATTRIB and MTEXT: what a reader shows, with the DXF
// control and formatting codes resolved or removed.
#pragma once

#include <string>
#include <string_view>

#include "fileio/dxf/document.h"

namespace vm::dxf {

// TEXT, ATTRIB, ATTDEF: %%c (any case) "Ø", %%d "°", %%p "±", %%% "%",
// %%nnn the character of that code (control codes as their caret forms);
// the underline, overline and strike toggles %%u, %%o, %%k vanish; caret
// controls (^I a blank, other ^X nothing, "^ " a caret). Any other %%
// sequence stays as written.
std::string text_plain(std::string_view text);

// MTEXT (also dimension and multileader texts): \P, \N and \X are line
// breaks, \~ a no-break space, \\ \{ \} the characters themselves; braces
// vanish; \f…; \F…; \H…; \C…; \c…; \T…; \Q…; \W…; \A…; \p…; and the
// toggles \L \l \O \o \K \k vanish; \S a^b; (also a/b, a#b) becomes "a/b"
// ("a" or "b" alone when the other side is empty); \U+XXXX a character;
// the %% codes of TEXT as above. An unknown \x stays as written.
std::string mtext_plain(std::string_view text);

// Where a TEXT, ATTRIB or ATTDEF stands in the world: its insertion and
// alignment points converted from its own system, the world direction of
// its base line (degrees in [0, 360)) and whether it is seen from behind
// (its system's z axis points down, as in a mirrored block: it reads
// backwards from above).
struct TextPlacement {
    Vec3 insert, align;
    double rotation = 0.0;
    bool from_behind = false;
};
TextPlacement text_placement(const TextData& t);

// The direction of an MTEXT's x axis in world coordinates: its direction
// vector (11) when given, else its angle (50) in its own plane.
Vec3 mtext_direction(const MTextData& m);
// The world angle of that direction in the xy plane, degrees in [0, 360).
double mtext_rotation(const MTextData& m);

}  // namespace vm::dxf
