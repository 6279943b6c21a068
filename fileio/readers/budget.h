// What one file may cost the readers other than DXF: a hostile file (a
// compressed stream that inflates a thousandfold, `use` copies of copies,
// a million curves, one label of a hundred megabytes, numbers of 300 digits)
// must end in seconds and a few hundred megabytes, with a Polish message or
// with what was read and a warning.
//
//   SimpleReport rep;                 // rep.budget: this file's budget
//   PathBuilder b(doc, rep, "0");     // counts every vertex and entity in it
//   ... if (rep.budget.spent()) break;   // stop reading: the rest is dropped
//   readers::finish_document(doc);
//   readers::note_budget(rep);        // "plik zbyt złożony — wczytano tylko początek rysunku (...)"
//
// The checks come before the work they bound: a reader asks for the bytes it
// is about to decode, the builder for the vertex it is about to add, the
// door (`admit`) for the entity. Counts are plain integers: the budgets cost
// nothing measurable on ordinary files. Toolkit-free.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/model/document.h"
#include "core/model/finite_entity.h"
#include "core/model/intake.h"

namespace vm::readers {

struct SimpleReport;

// A point or centre beyond the drawing's range (MAX_DRAWING_MM) or not a
// number: it ends the path it was in and is counted under this reason.
inline constexpr std::string_view POINT_OUT_OF_RANGE = "punkt poza zakresem rysunku";
// An entity made with a radius, height or bulge beyond the range.
inline constexpr std::string_view OBJECT_OUT_OF_RANGE = "obiekt poza zakresem rysunku";
// The warning of a file with a text longer than MAX_TEXT_BYTES.
inline constexpr std::string_view TEXT_CUT_NOTE = intake::TEXT_CUT_NOTE;

// Whether a coordinate lies within the drawing's range (false for NaN and
// infinities).
inline bool in_range(double v) { return std::fabs(v) <= MAX_DRAWING_MM; }

class Budget {
public:
    // Bytes a reader decodes or interprets (a PDF's content streams, each
    // time it runs one).
    static constexpr std::uint64_t MAX_BYTES = 256ull << 20;
    // The limits of everything a drawing takes in (core/model/intake.h),
    // which a paste from the clipboard keeps too.
    static constexpr std::uint64_t MAX_VERTICES = intake::MAX_VERTICES;
    static constexpr std::uint64_t MAX_ENTITIES = intake::MAX_ENTITIES;
    static constexpr std::size_t MAX_TEXT_BYTES = intake::MAX_TEXT_BYTES;
    // Memory a reader may need for the file's own structures, estimated from
    // its size before they are made.
    static constexpr std::uint64_t MAX_MEMORY = 1ull << 30;

    enum class Limit { None, Bytes, Vertices, Entities };

    bool spent() const { return spent_ != Limit::None; }
    Limit limit() const { return spent_; }
    // Each takes n from its count and answers whether it was there; the first
    // one that is not spends the budget, and that count gives nothing more.
    // (The others still give: what was built when the vertices ran out is
    // still one entity.) Readers stop at spent().
    bool take_bytes(std::uint64_t n) { return take(bytes_, n, MAX_BYTES, Limit::Bytes); }
    bool take_vertices(std::uint64_t n) { return take(vertices_, n, MAX_VERTICES, Limit::Vertices); }
    bool take_entity() { return take(entities_, 1, MAX_ENTITIES, Limit::Entities); }
    std::uint64_t bytes_left() const { return spent_ == Limit::Bytes ? 0 : MAX_BYTES - bytes_; }
    // Spends the budget on `which` (a decode that stopped at bytes_left()).
    void spend(Limit which) {
        if (!spent()) spent_ = which;
    }
    std::uint64_t vertices() const { return vertices_; }
    std::uint64_t entities() const { return entities_; }
    // The warning of a spent budget; empty while it is not.
    std::string note() const;

    // Set by a reader that cut a text.
    bool text_cut = false;

private:
    std::uint64_t bytes_ = 0;
    std::uint64_t vertices_ = 0;
    std::uint64_t entities_ = 0;
    Limit spent_ = Limit::None;

    bool take(std::uint64_t& count, std::uint64_t n, std::uint64_t max, Limit which) {
        if (spent_ == which) return false;
        if (n > max - count) {
            spend(which);
            return false;
        }
        count += n;
        return true;
    }
};

// The budget's warnings, after the reader's tidying: the spent budget's note
// and the cut texts' note, each when it applies.
void note_budget(SimpleReport& rep);

// The text as it may be stored: the first MAX_TEXT_BYTES bytes (at the start
// of a UTF-8 character) when longer, marking the budget.
std::string_view cut_text(std::string_view text, Budget& budget);

// Refuses a file whose reading would need more than MAX_MEMORY, as
// estimated from its size before anything is made: a ReaderError "Plik jest
// zbyt duży: jego wczytanie zajęłoby ponad 1024 MB pamięci.".
void check_memory(std::uint64_t estimate);
// The same refusal, for a reader that finds out while reading (its
// structures about to outgrow MAX_MEMORY).
[[noreturn]] void too_large();
// The same refusal for a machine program of more lines than the moves its
// reader may hold (`max_moves`, each move a line of its own), told by its
// size in lines before a line is read: counting its line feeds costs a
// hundredth of reading them, and only a text of more bytes than that many
// lines is counted at all.
void check_lines(std::string_view text, std::uint64_t max_moves);
// The same for the file at `path`, counted a piece at a time before its
// bytes are read whole; a file that cannot be read is left to the reading,
// which says why.
void check_file_lines(const std::string& path, std::uint64_t max_moves);

// The one door of the readers' entities into their drawing: an entity that
// is not finite and within MAX_DRAWING_MM is counted as skipped
// (OBJECT_OUT_OF_RANGE), one past the entity or vertex budget is dropped;
// otherwise its layer is made when missing (colour 7), it is added and,
// unless `kind` is empty, counted under it. `vertices`: what it brings that
// was not taken from the budget yet (the path builder takes its vertices as
// it builds). Answers whether it was added.
bool admit(Document& doc, SimpleReport& rep, const EntityPtr& e, std::string_view kind, std::uint64_t vertices = 1);
// The same for an entity made of numbers each checked as it came (the path
// builder's points, centres and radii): no second walk over its vertices.
bool admit_built(Document& doc, SimpleReport& rep, const EntityPtr& e, std::string_view kind,
                 std::uint64_t vertices);

}  // namespace vm::readers
