// The content-stream tokenizer of the PDF reader: decoded content bytes
// (a page's or a form's) split into operations, each an operator and its
// operands (numbers, names, strings, arrays; dictionaries and the keywords
// true, false and null as "other"), an inline image (BI … ID data EI) one
// operation "BI".
//
//   for_each_operation("0 0 m 10 0 l S", fn)  // fn("m", {0, 0}), fn("l", {10, 0}), fn("S", {})
//
// Numbers are read with core/geom/num.h; a name's #xx escapes are decoded; stray
// closing brackets are passed over. A string, array, dictionary or inline
// image still open at the end of the bytes ends the split: the operations
// before it have been delivered and the answer is "składnia". The
// operations are handed over one at a time (operands in one reused list),
// so the largest streams cost no memory beyond their bytes. Toolkit-free
// and independent of the library that opens the file (pdf_file.h).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "fileio/readers/pdf/pdf_file.h"

namespace vm::pdf {

inline constexpr std::string_view SYNTAX_ERROR_KIND = "składnia";
// Operands kept before an operator (none takes more than a few dozen; the
// oldest of a longer run are dropped) and items kept of one array. Arrays
// nested deeper than a few dozen levels are passed over without recursion.
inline constexpr std::size_t MAX_OPERANDS = 1024;

// Called per operation; answering false stops the split.
using OperationFn = std::function<bool(std::string_view op, std::span<const Operand> operands)>;

// Empty when the bytes were split to their end (or `fn` stopped), else the
// kind of the failure.
std::string for_each_operation(std::string_view bytes, const OperationFn& fn);

}  // namespace vm::pdf
