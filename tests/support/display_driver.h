// A driver (`vmprobe window` or `vmprobe dialog`) on a virtual display of
// its own (Xvfb), playing its script while the test acts as a user with real
// clicks and keys (xdotool) at the places its `dump` records give; the
// script waits for the test at its `hold` steps (`gate`, `go_on`).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/data_folder.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace vm::test {

// A control of a `dump` record by one of its keys (null when none).
inline nlohmann::json dump_control(const nlohmann::json& dump, const std::string& key, const std::string& value) {
    for (const nlohmann::json& c : dump["controls"])
        if (c.value(key, "") == value) return c;
    return nullptr;
}

// A driver (`vmprobe window` or `vmprobe dialog`) on a virtual display of
// its own, playing its script while the test acts as a user with xdotool;
// its settings and data in the test's temporary folder.
class Driven {
public:
    // False, with Xvfb's reason, when no display came.
    bool start(std::vector<std::string> args, const std::string& script, std::string* error) {
        if (!screen_.start(tmp_.path(), error)) return false;
        const std::filesystem::path sc = tmp_.path() / "script.txt";
        std::ofstream(sc) << script;
        args.insert(args.begin(), probe());
        args.insert(args.begin() + 3 + (args[1] == "dialog" ? 1 : 0), sc.string());
        std::vector<std::string> env = display_env(screen_, tmp_.path());
        env.push_back("XDG_CONFIG_HOME=" + (tmp_.path() / "config").string());
        env.push_back("OSTRV_DATA=" + (tmp_.path() / "data").string());
        probe_ = std::make_unique<Process>(args, env, out(), tmp_.path() / "err.txt");
        return true;
    }
    // The record of step `n` once the driver has printed it.
    std::optional<nlohmann::json> record(int n) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        const std::string want = "{\"step\":" + std::to_string(n) + ",";
        while (std::chrono::steady_clock::now() < end) {
            std::ifstream in(out());
            std::string line;
            while (std::getline(in, line))
                if (line.rfind(want, 0) == 0) return nlohmann::json::parse(line, nullptr, false);
            if (!probe_->running()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return std::nullopt;
    }
    std::string xdotool(const std::string& args) const {
        return run("DISPLAY=" + screen_.display() + " " + on_path("xdotool")->string() + " " + args + " 2>&1").out;
    }
    // The driver's window on the screen, once it is shown there, given the
    // keyboard (without a window manager nothing has it until then); empty
    // when none is shown within 30 s.
    std::string focus_window() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string found;
        while (std::chrono::steady_clock::now() < end && probe_->running()) {
            found = xdotool("search --onlyvisible --pid " + std::to_string(probe_->pid()));
            if (!found.empty() && found.find("rror") == std::string::npos) break;
            found.clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (found.empty()) return {};
        const std::string w = found.substr(0, found.find('\n'));
        xdotool("windowfocus --sync " + w);
        return w;
    }
    // A user's click in the middle of `control` of the `dump` record of its
    // place (the place's `screen` position, the control's `geom`).
    void click(const nlohmann::json& dump, const nlohmann::json& control) const {
        const nlohmann::json& at = dump["screen"];
        const nlohmann::json& g = control["geom"];
        const int x = at[0].get<int>() + g[0].get<int>() + g[2].get<int>() / 2;
        const int y = at[1].get<int>() + g[1].get<int>() + g[3].get<int>() / 2;
        xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
    // Lets the driver's script go on past its `hold` of `name`.
    void go_on(const std::string& name) const { write_file(tmp_.path() / name, ""); }
    std::string gate(const std::string& name) const { return (tmp_.path() / name).string(); }
    std::string err() const { return read_text(tmp_.path() / "err.txt"); }
    Process& process() { return *probe_; }

private:
    std::filesystem::path out() const { return tmp_.path() / "out.txt"; }

    TempFolder tmp_;
    VirtualDisplay screen_;
    std::unique_ptr<Process> probe_;
};

}  // namespace vm::test
