// A stop asked by a signal ends `vmprobe window` on a real display whether
// its window waits for the script or a step keeps it busy: exit code 2, the
// reason on standard error, its temporary folder gone, and the drawing a
// save was writing left whole.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/data_folder.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/xvfb.h"

namespace {

namespace fs = std::filesystem;

// Looks at `ready` every 50 ms until it holds or `limit` has passed.
bool until(const std::function<bool()>& ready, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace

TEST(WindowProbeOnADisplay, ASignalEndsTheRunWhetherTheWindowWaitsOrIsBusy) {
    VM_REQUIRE_XVFB();
    struct Case {
        const char* name;
        bool busy;  // the window's thread waits inside a save (VM_TEST_FAULT=hold-save)
    };
    for (const Case c : {Case{"waiting for the script", false}, Case{"busy saving", true}}) {
        SCOPED_TRACE(c.name);
        vm::test::TempFolder tmp;
        vm::test::VirtualDisplay screen;
        std::string error;
        ASSERT_TRUE(screen.start(tmp.path(), &error)) << error;
        // The driver makes its temporary folder under TMPDIR.
        const fs::path runs = tmp.path() / "runs";
        fs::create_directories(runs);
        const fs::path drawing = tmp.path() / "plyta.dxf";
        fs::copy_file(fs::path(vm::test::source_dir()) / "examples" / "plate.dxf", drawing);
        const std::string before = vm::test::read_all(drawing);
        // Busy: saves on the window's thread wait while this file exists.
        // Waiting: the script's own hold waits for a file that never comes.
        const fs::path hold = tmp.path() / "trzymaj";
        if (c.busy) vm::test::write_file(hold, "");
        const fs::path script = tmp.path() / "script.txt";
        std::ofstream(script) << (c.busy ? "answer Nadpisz\naction a_save\n"
                                         : "hold " + (tmp.path() / "nigdy").string() + "\n");
        std::vector<std::string> env = vm::test::display_env(screen, tmp.path());
        env.push_back("TMPDIR=" + runs.string());
        if (c.busy) {
            env.push_back("VM_TEST_FAULT=hold-save");
            env.push_back("VM_TEST_SAVE_HOLD=" + hold.string());
        }
        const fs::path out = tmp.path() / "out.txt", err = tmp.path() / "err.txt";
        vm::test::Process probe({vm::test::probe(), "window", drawing.string(), script.string()}, env, out, err);
        // Busy: the save waits on the window's thread; waiting: the opening's
        // record is out and the script's hold runs.
        ASSERT_TRUE(until(
            [&] {
                return c.busy ? vm::test::read_text(err).find("VM_TEST_SAVE_HOLD: zapis czeka") != std::string::npos
                              : vm::test::read_text(out).find("{\"step\":0,") != std::string::npos;
            },
            std::chrono::seconds(60)))
            << vm::test::read_text(err);
        ASSERT_FALSE(vm::test::names_in(runs).empty());
        ::kill(probe.pid(), SIGTERM);
        const std::optional<int> code = probe.wait_for(std::chrono::seconds(60));
        std::error_code gone;
        fs::remove(hold, gone);  // a driver that did not stop finishes now
        EXPECT_EQ(code, std::optional<int>(2));
        EXPECT_NE(vm::test::read_text(err).find("Przerwano na żądanie (sygnał)."), std::string::npos)
            << vm::test::read_text(err);
        EXPECT_TRUE(vm::test::names_in(runs).empty());
        EXPECT_EQ(vm::test::read_all(drawing), before);
    }
}
