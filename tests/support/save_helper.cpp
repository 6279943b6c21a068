// A second process for the tests of safe saving and autosave sessions: it
// saves, holds a session's lock or blocks in the middle of a save until the
// test kills it.
//
//   vm_save_helper export dxf|pdf|svg|png TARGET [--lines N] [--stall write|sync|replace] [--fsize BYTES]
//   vm_save_helper autosave SESSION [--stall write|sync|replace]
//   vm_save_helper lock SESSION
//   vm_save_helper recent LIST COUNT TAG
//   vm_save_helper recent-keep LIST COUNT TAG
//   vm_save_helper import [--memory MB] [--part] FILE...
//
// export: a drawing of N lines (default 2000) and a circle written by the
// program's writer of that kind. --stall blocks at the first such step of
// the save after printing "stall" (the test then kills it); --fsize limits
// the size of files this process may write, so the kernel refuses the
// writes as on a full disk. Prints "ok" and the warnings, one per line, or
// the error on stderr with exit code 2.
//
// autosave: takes SESSION's lock, writes the autosave copy of a drawing of
// three entities under key 1, prints "ready" and waits to be killed (with
// --stall the copy's save blocks at that step after "stall"). lock: the
// same without a copy.
//
// recent: COUNT times loads the recent list LIST and adds "/TAG/<i>.dxf",
// as a program started again and again would; prints "ok". recent-keep:
// one list loaded once, as one long-running program keeps it, then COUNT
// times adds "/TAG/<i>.dxf" and pins "/TAG/pin<i>.dxf"; prints "ok".
//
// import: each FILE through the import dispatch (the SVG reader installed,
// no fonts) under an address-space limit of MB (2048 unless given; none in
// a sanitizer build, whose shadow memory needs more), one JSON line each:
// "file", "code" (0 read, 2 refused), "summary" or "error", "entities",
// "vertices" (every entity's own points: a polyline's vertices, 2 for a
// line or arc, 1 for the others). --part: each FILE read as a library part
// (library_dxf.h), its summary "część: N obiektów".
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <nlohmann/json.hpp>

#include "core/model/document.h"
#include "core/model/entities.h"
#include "core/services/backup.h"
#include "core/services/errors.h"
#include "core/services/recent.h"
#include "fileio/backup_dxf.h"
#include "fileio/import_dispatch.h"
#include "fileio/library_dxf.h"
#include "fileio/qt/export_image.h"
#include "fileio/qt/pdf_export.h"
#include "fileio/qt/svg/svg_reader.h"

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
    if (argc >= 5 && std::string(argv[3]) == "--stall") {
        const std::string val = argv[4];
        stall_at(val == "sync"      ? backup::testing::Step::Sync
                 : val == "replace" ? backup::testing::Step::Replace
                                    : backup::testing::Step::Write);
    }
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

int run_recent(int argc, char** argv) {
    if (argc < 5) return 1;
    const std::filesystem::path list = argv[2];
    const int count = std::stoi(argv[3]);
    const std::string tag = argv[4];
    for (int i = 0; i < count; ++i) recent::RecentFiles(list).add("/" + tag + "/" + std::to_string(i) + ".dxf");
    say("ok");
    return 0;
}

int run_recent_keep(int argc, char** argv) {
    if (argc < 5) return 1;
    recent::RecentFiles r{std::filesystem::path(argv[2])};
    const int count = std::stoi(argv[3]);
    const std::string tag = argv[4];
    for (int i = 0; i < count; ++i) {
        r.add("/" + tag + "/" + std::to_string(i) + ".dxf");
        r.set_pinned("/" + tag + "/pin" + std::to_string(i) + ".dxf", true);
    }
    say("ok");
    return 0;
}

std::size_t vertices_of(const Entity& e) {
    switch (e.kind()) {
        case Kind::Polyline: return static_cast<const Polyline&>(e).vertices.size();
        case Kind::Line:
        case Kind::Arc: return 2;
        case Kind::Circle:
        case Kind::Ellipse:
        case Kind::PointEnt:
        case Kind::Text:
        case Kind::LaserText:
        case Kind::Hatch:
        case Kind::Dimension:
        case Kind::Entity: return 1;
    }
    return 1;
}

int run_import(int argc, char** argv) {
    long long mb = 2048;
    int i = 2;
    if (argc > 3 && std::string(argv[2]) == "--memory") {
        mb = std::stoll(argv[3]);
        i = 4;
    }
    // A library part instead of a drawing (library_dxf.h).
    bool part = false;
    if (i < argc && std::string(argv[i]) == "--part") {
        part = true;
        ++i;
    }
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const rlim_t n = static_cast<rlim_t>(mb) << 20;
    const rlimit lim{n, n};
    if (::setrlimit(RLIMIT_AS, &lim) != 0) return 3;
#else
    (void)mb;  // the sanitizers' shadow memory needs the whole address space
#endif
    svg::install();
    for (; i < argc; ++i) {
        nlohmann::ordered_json j;
        j["file"] = argv[i];
        try {
            if (part) {
                const library::Part p = library::load_dxf_part(argv[i]);
                std::size_t vertices = 0;
                for (const auto& e : p) vertices += vertices_of(*e);
                j["code"] = 0;
                j["summary"] = "część: " + std::to_string(p.size()) + " obiektów";
                j["entities"] = p.size();
                j["vertices"] = vertices;
                say(j.dump());
                continue;
            }
            const import_dispatch::Imported r = import_dispatch::import_any(argv[i]);
            std::size_t vertices = 0;
            for (const auto& e : std::as_const(*r.doc).entities) vertices += vertices_of(*e);
            j["code"] = 0;
            j["summary"] = r.summary();
            j["entities"] = r.doc->entities.size();
            j["vertices"] = vertices;
        } catch (const UserError& e) {
            j["code"] = 2;
            j["error"] = e.what();
        }
        say(j.dump());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    try {
        if (std::strcmp(argv[1], "export") == 0) return run_export(argc, argv);
        if (std::strcmp(argv[1], "autosave") == 0) return run_autosave(argc, argv, true);
        if (std::strcmp(argv[1], "lock") == 0) return run_autosave(argc, argv, false);
        if (std::strcmp(argv[1], "recent") == 0) return run_recent(argc, argv);
        if (std::strcmp(argv[1], "recent-keep") == 0) return run_recent_keep(argc, argv);
        if (std::strcmp(argv[1], "import") == 0) return run_import(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 1;
}
