// Small helpers of the dimension tool's files: an answer that only shows a
// line, and a typed word among several.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/tool.h"

namespace vm::dimtool {

inline tool::Answer say(std::string text) {
    tool::Answer a;
    a.prompt = std::move(text);
    return a;
}

inline bool one_of(std::string_view up, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (up == w) return true;
    return false;
}

}  // namespace vm::dimtool
