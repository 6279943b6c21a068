// A second process for the tests of safe saving and autosave sessions: it
// saves, holds a session's lock or blocks in the middle of a save until the
// test kills it.
//
//   vm_save_helper export dxf|pdf|svg|png TARGET [--lines N] [--stall write|sync|replace] [--fsize BYTES]
//   vm_save_helper autosave SESSION
//   vm_save_helper lock SESSION
//
// export: a drawing of N lines (default 2000) and a circle written by the
// program's writer of that kind. --stall blocks at the first such step of
// the save after printing "stall" (the test then kills it); --fsize limits
// the size of files this process may write, so the kernel refuses the
// writes as on a full disk. Prints "ok" and the warnings, one per line, or
// the error on stderr with exit code 2.
//
// autosave: takes SESSION's lock, writes the autosave copy of a drawing of
// three entities under key 1, prints "ready" and waits to be killed. lock:
// the same without a copy.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "core/backup.h"
#include "core/document.h"
#include "core/entities.h"
#include "fileio/backup_dxf.h"
#include "fileio/qt/export_image.h"
#include "fileio/qt/pdf_export.h"

namespace {

using namespace vm;

std::unique_ptr<Document> drawing(int lines) {
    auto doc = std::make_unique<Document>();
    for (int i = 0; i < lines; ++i)
        doc->add(std::make_shared<Line>(Pt{double(i % 100), double(i / 100)}, Pt{double(i % 100) + 0.5, double(i / 100) + 7.25}));
    doc->add(std::make_shared<Circle>(Pt{50.0, 20.0}, 12.5));
    return doc;
}

void say(const std::string& line) {
    const std::string s = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(1, s.data(), s.size());
}

void stall_at(backup::testing::Step wanted) {
    backup::testing::set_fault_hook([wanted](backup::testing::Step step, std::uint64_t) {
        if (step == wanted) {
            say("stall");
            for (;;) ::pause();
        }
        return 0;
    });
}

int run_export(int argc, char** argv) {
    if (argc < 4) return 1;
    const std::string kind = argv[2];
    const std::string target = argv[3];
    int lines = 2000;
    for (int i = 4; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        const std::string val = argv[i + 1];
        if (opt == "--lines") {
            lines = std::stoi(val);
        } else if (opt == "--stall") {
            stall_at(val == "sync"      ? backup::testing::Step::Sync
                     : val == "replace" ? backup::testing::Step::Replace
                                        : backup::testing::Step::Write);
        } else if (opt == "--fsize") {
            const rlim_t n = std::stoul(val);
            const rlimit lim{n, n};
            ::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) return 3;
        } else {
            return 1;
        }
    }
    std::unique_ptr<QGuiApplication> app;
    int qargc = 1;
    char name[] = "vm_save_helper";
    char* qargv[] = {name, nullptr};
    if (kind != "dxf") {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app = std::make_unique<QGuiApplication>(qargc, qargv);
    }
    auto doc = drawing(lines);
    std::vector<std::string> warnings;
    if (kind == "dxf") warnings = backup::safe_export(*doc, target, "R2010");
    else if (kind == "pdf") sheets::export_pdf(*doc, target, sheets::SheetSettings{});
    else if (kind == "svg") export_image::export_svg(*doc, target);
    else if (kind == "png") export_image::export_png(*doc, target);
    else return 1;
    say("ok");
    for (const std::string& w : warnings) say(w);
    return 0;
}

int run_autosave(int argc, char** argv, bool copy) {
    if (argc < 3) return 1;
    const std::string session = argv[2];
    backup::SessionLock lock(backup::lock_path(session));
    if (!lock.acquire()) return 4;
    if (!copy) {
        say("ready");
        for (;;) ::pause();
    }
    Document doc;
    doc.add(std::make_shared<Line>(Pt{0.0, 0.0}, Pt{100.0, 0.0}));
    doc.add(std::make_shared<Line>(Pt{100.0, 0.0}, Pt{100.0, 50.0}));
    doc.add(std::make_shared<Circle>(Pt{50.0, 25.0}, 10.0));
    backup::Entry meta = backup::Entry::object();
    meta["title"] = "Nowy 1";
    meta["file_path"] = nullptr;
    meta["save_path"] = nullptr;
    meta["version"] = "R2010";
    meta["image_path"] = nullptr;
    meta["app"] = "Vellomar test";
    backup::write_autosave(session, 1, doc, meta);
    say("ready");
    for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    try {
        if (std::strcmp(argv[1], "export") == 0) return run_export(argc, argv);
        if (std::strcmp(argv[1], "autosave") == 0) return run_autosave(argc, argv, true);
        if (std::strcmp(argv[1], "lock") == 0) return run_autosave(argc, argv, false);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 1;
}
