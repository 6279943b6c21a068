// The layer's view of a document in the JSON form that
// scripts/dxf/make_fixtures.py writes for python3-ezdxf's view, and a
// comparison of the two.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fileio/dxf/document.h"

namespace vm::test::dxf {

using Json = nlohmann::json;

Json view(const vm::dxf::Document& doc);

// Differences of `actual` from `expected`: every key of an expected object
// must be in the actual one with an equal value (numbers within a relative
// 1e-9), arrays must have the same length. Each difference is one line
// naming its path.
std::vector<std::string> differences(const Json& expected, const Json& actual, const std::string& path = "");

}  // namespace vm::test::dxf
