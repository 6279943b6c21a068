// The folders of a driver test (`vmprobe dialog`, `vmprobe window`) and
// what it reads back from the records: a home folder, a settings store, a
// data folder and a working folder of the test's own, the environment that
// points the program at them, and the controls and boxes of a record.
//
//   vm::test::ProbeFolder f;                        // f.home, f.cfg, f.data, f.w
//   f.set_conf("[General]\nexp_dir=" + f.w.string() + "\n");
//   const auto r = vm::test::ui_records("dialog", "export in.json", script, "--ids 1", f.env());
//   EXPECT_EQ(vm::test::control(r[1], "name", "info")["text"], "Do zapisania: 3 obiektów");
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/data_folder.h"
#include "support/files.h"

namespace vm::test {

struct ProbeFolder {
    TempFolder tmp;
    std::filesystem::path root = tmp.path();
    std::filesystem::path home = root / "home";
    std::filesystem::path cfg = root / "cfg";  // XDG_CONFIG_HOME: the settings store
    std::filesystem::path data = root / "data";
    std::filesystem::path w = root / "w";  // the working folder

    ProbeFolder() {
        for (const auto& d : {home, cfg, data, w}) std::filesystem::create_directories(d);
    }
    std::string env() const {
        return "HOME=" + home.string() + " XDG_CONFIG_HOME=" + cfg.string() + " OSTRV_DATA=" + data.string();
    }
    // The settings file of organisation Halvern, application Ostranvelde.
    std::filesystem::path conf_file() const { return cfg / "Halvern" / "Ostranvelde.conf"; }
    std::string conf() const { return read_all(conf_file()); }
    void set_conf(const std::string& text) const {
        std::filesystem::create_directories(conf_file().parent_path());
        write_file(conf_file(), text);
    }
    // The recent-files list, newest first: (path, time of last use).
    void set_recent(const std::vector<std::pair<std::filesystem::path, double>>& files) const {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [p, t] : files) list.push_back({{"path", p.string()}, {"time", t}, {"pinned", false}});
        write_file(data / "ostatnie_pliki.json", nlohmann::json{{"files", list}}.dump());
    }
    std::string p(const std::string& name) const { return (w / name).string(); }
};

// The control of a `state` record whose `key` is `value` (a failed test and
// an empty object when none).
inline const nlohmann::json& control(const nlohmann::json& rec, const std::string& key, const std::string& value) {
    static const nlohmann::json none = nlohmann::json::object();
    if (rec.contains("fields"))
        for (const nlohmann::json& f : rec["fields"])
            if (f.contains(key) && f[key] == value) return f;
    ADD_FAILURE() << "no control with " << key << " " << value << " in step "
                  << rec.value("line", nlohmann::json()).dump();
    return none;
}

// The text of the first box a record shows; empty without one.
inline std::string box_text(const nlohmann::json& rec) {
    return rec["boxes"].empty() ? "" : std::string(rec["boxes"][0]["text"]);
}

}  // namespace vm::test
