// UTF-8 text counted in Unicode code points ("Ø20" is three characters).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vm::utf8 {

// Number of code points; a malformed byte counts as one character.
std::size_t length(std::string_view s);

// The first n code points.
std::string_view prefix(std::string_view s, std::size_t n);

// The lines of a text, split at line feeds; an empty text is one empty line.
std::vector<std::string_view> lines(std::string_view text);

}  // namespace vm::utf8
