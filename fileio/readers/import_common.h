// What every reader of a drawing format other than DXF shares besides its
// report (simple_report.h) and path builder (path_builder.h): the empty
// drawing it starts from, the tidying of its layers when reading is done, and
// the conversion of a file's numbers into whole numbers.
//
//   auto doc = readers::new_document(path);
//   SimpleReport rep{.fmt = "HPGL"};
//   PathBuilder b(*doc, rep, "PIÓRO 1");
//   ... b.move_to / line_to / arc_to / close / flush ...
//   readers::finish_document(*doc);
//
// The readers live one folder per format below fileio/readers/ and join the
// import dispatch without touching each other's files. Toolkit-free; the
// readers keep no state between calls, so they run on any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/model/document.h"
#include "core/services/errors.h"

namespace vm::readers {

// An error of a reader with its complete Polish message: a file that cannot
// be read, or one that is not of the reader's format.
struct ReaderError : UserError {
    using UserError::UserError;
};

// The whole file as bytes; a missing file, a folder, a device or a failed
// read is a ReaderError naming the file ("Nie można otworzyć pliku „…”: plik
// nie istnieje.").
std::string read_file_bytes(const std::string& path);
// The same after the reader's memory, estimated as `per_byte` times the
// file's size, is checked against the budget (readers/budget.h
// check_memory): a file too large is refused before it is read.
std::string read_file_bytes(const std::string& path, std::uint64_t per_byte);

// Geometry of a given colour goes onto a layer of this prefix and six upper
// case hexadecimal digits ("KOLOR FF0000").
inline constexpr std::string_view COLOR_LAYER_PREFIX = "KOLOR ";

// A new drawing for the file read: its path, no DXF version, millimetres.
std::unique_ptr<Document> new_document(const std::string& path);

// Keeps, in their order, only the layers some entity uses and layer "0"
// (made when missing); a kept "KOLOR RRGGBB" layer still of colour 7 takes
// the true colour of its name, except black and white, which stay 7.
void finish_document(Document& doc);

// The whole part of a number read from a file, clamped into [lo, hi] before
// the conversion (a double beyond the integer's range does not convert: the
// language leaves that undefined); not a number gives `fallback`.
long long whole_part(double v, long long lo, long long hi, long long fallback = 0);
int whole_int(double v, int fallback = 0);

}  // namespace vm::readers
