// A table of cases played through `vmprobe dialog` in one run: the cases'
// steps one after the other, the dialog built afresh (`reopen`) before each
// case but the first, so a table costs one process. Each case gets its own
// records: the dialog as it opened, then one per step.
//
//   const auto runs = test::dialog_cases("leader none", {{"ui click OK"}, {"type x", "ui click Anuluj"}});
//   EXPECT_EQ(runs[1].back()["result"], "rejected");
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ui_probe.h"

namespace vm::test {

using DialogCase = std::vector<std::string>;  // the script lines of one case

// `before`: the dialog's name and IN; `after`: its options; `env`: variables
// put before the command.
inline std::vector<std::vector<nlohmann::json>> dialog_cases(const std::string& before,
                                                             const std::vector<DialogCase>& cases,
                                                             const std::string& after = "",
                                                             const std::string& env = "") {
    std::string script;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (i > 0) script += "reopen\n";
        for (const std::string& line : cases[i]) script += line + "\n";
    }
    const UiRun r = ui_probe("dialog", before, script, after, env);
    EXPECT_EQ(r.code, 0) << r.err;
    std::vector<std::vector<nlohmann::json>> out(cases.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The opening (step 0, or the record of `reopen`), then the case's steps.
        for (std::size_t k = 0; k <= cases[i].size() && at < r.records.size(); ++k) out[i].push_back(r.records[at++]);
        EXPECT_EQ(out[i].size(), cases[i].size() + 1) << "case " << i << " ended early: " << r.err;
    }
    return out;
}

// The field named `name` of a `state` record; null when there is none.
inline const nlohmann::json* state_field(const nlohmann::json& rec, const std::string& name) {
    if (!rec.contains("fields")) return nullptr;
    for (const nlohmann::json& f : rec["fields"])
        if (f.value("name", "") == name) return &f;
    return nullptr;
}

}  // namespace vm::test
