// Runs a probe subcommand that must succeed and parses its JSON line.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "support/process.h"

namespace vm::test {

inline nlohmann::json probe_json(const std::string& args) {
    const Ran r = run(probe() + " " + args);
    EXPECT_EQ(r.code, 0) << args << "\n" << r.out;
    return nlohmann::json::parse(r.out, nullptr, false);
}

}  // namespace vm::test
