// JSON that comes from outside the program (the clipboard, DXF files, the
// settings and list files) read with bounds.
//
//   auto j = vm::json_in::parse(text);            // nothing for bad input or too deep
//   if (!j || !j->is_object()) refuse();
//
// Two faults of a plain parse are kept out:
// - Depth: copying, comparing, printing and walking a value recurse once per
//   level, so a text of 100 000 nested brackets (600 KB) overflows the stack
//   in any of them. A value nested deeper than `max_depth` arrays and
//   objects is refused as a whole; nothing the program writes nests past 16.
// - Keys: the ordered object type finds a key by a linear search, so a plain
//   parse of an object with 100 000 keys takes quadratic time (seconds).
//   Here each object is built once from its members, with a hash of its keys
//   while it is read: linear in the text.
// Otherwise the result equals `ordered_json::parse(text, nullptr, false)`
// (strict, no comments, the same numbers and strings; a key given twice
// keeps its first position and its last value).
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vm::json_in {

// Nesting of arrays and objects taken from outside; the deepest value the
// program writes (a hatch row on the clipboard) nests 9 levels.
inline constexpr int MAX_DEPTH = 64;

// The value of a JSON text, or nothing when the text is not JSON or nests
// deeper than max_depth.
std::optional<nlohmann::ordered_json> parse(std::string_view text, int max_depth = MAX_DEPTH);

// As parse, but a value nested deeper than max_depth is read as null in
// place of refusing the text: for readers that check every value they take
// and skip bad ones (a dimension style, a laser text's parameters).
std::optional<nlohmann::ordered_json> parse_lenient(std::string_view text, int max_depth = MAX_DEPTH);

// As parse, but each item of the array under `key` of the top object is
// handed to `take` as soon as it is read, and the array stays empty in the
// result: a text of a million rows never holds them all as JSON at once.
// `take` answers false to stop reading (the result is then nothing); what
// it throws reaches the caller.
std::optional<nlohmann::ordered_json> parse_items(std::string_view text, std::string_view key,
                                                  const std::function<bool(nlohmann::ordered_json&&)>& take,
                                                  int max_depth = MAX_DEPTH);

}  // namespace vm::json_in
