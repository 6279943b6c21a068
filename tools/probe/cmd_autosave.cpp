// vmprobe autosave DATA STEP...: the autosave copies (core/services/backup.h,
// fileio/backup_dxf.h) in the data folder DATA, step by step:
//
//   write SESSION KEY DRAWING META   a tab's copy: the drawing as DXF and its
//                                    description with META's keys (JSON);
//                                    SESSION "new" is a fresh session id
//   lock SESSION                     the session's lock, held by this process
//                                    until it ends (a running window)
//   scan                             what the recovery finds: every complete
//                                    copy by session, whether the session's
//                                    lock is held (a running window) or free
//                                    (gone), its description line; the lock
//                                    files without a copy; every file there
//   describe FILE.json               one description file read as the scan
//                                    reads it, and its line
//   export DRAWING OUT VERSION       the Save: OUT's .bak copy, then the
//                                    drawing written by safe_export (a
//                                    release code such as R2010)
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "core/model/document.h"
#include "core/services/backup.h"
#include "core/services/path_utf8.h"
#include "fileio/backup_dxf.h"
#include "tools/probe/convert.h"
#include "tools/probe/data_arg.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

namespace fs = std::filesystem;

// Whether the session's lock is held by a running process; the scan takes
// a free lock only to look, and leaves the folder as it found it.
bool lock_held(const std::string& session) {
    const bool existed = fs::exists(backup::lock_path(session));
    std::optional<backup::SessionLock> lock = backup::try_claim(session);
    if (!lock) return true;
    lock->release(!existed);
    return false;
}

// The entry as written, without the paths the scan adds in memory.
Json entry_json(const backup::Entry& e) {
    Json j = Json::object();
    for (auto it = e.begin(); it != e.end(); ++it)
        if (it.key() != "_json" && it.key() != "_dxf") j[it.key()] = it.value();
    return j;
}

Json scan() {
    Json sessions = Json::array();
    for (const auto& [session, entries] : backup::sessions_with_files()) {
        Json list = Json::array();
        for (const backup::Entry& e : entries)
            list.push_back(Json{{"entry", entry_json(e)},
                                {"json", e.value("_json", "")},
                                {"dxf", e.value("_dxf", "")},
                                {"text", backup::describe(e)}});
        sessions.push_back(Json{{"session", session}, {"held", lock_held(session)}, {"entries", std::move(list)}});
    }
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(backup::backup_dir(false), ec))
        files.push_back(path_utf8::utf8_path(f.path().filename()));
    std::sort(files.begin(), files.end());
    return Json{{"sessions", std::move(sessions)}, {"stray_locks", backup::stray_locks()}, {"files", files}};
}

int run_autosave(Args& a) {
    use_data_folder(a.at(0));
    std::vector<backup::SessionLock> held;
    Json steps = Json::array();
    for (std::size_t i = 1; i < a.size(); ++i) {
        const std::string& op = a.at(i);
        Json s{{"op", op}};
        if (op == "write") {
            std::string session = a.at(i + 1);
            if (session == "new") session = backup::new_session_id();
            const long long key = a.integer(i + 2);
            const std::unique_ptr<Document> doc = read_document(a.at(i + 3));
            const Json meta = json_arg(a.at(i + 4));
            i += 4;
            const fs::path dxf = backup::write_autosave(session, static_cast<int>(key), *doc, meta);
            s["session"] = session;
            s["dxf"] = path_utf8::utf8_path(dxf);
        } else if (op == "lock") {
            const std::string& session = a.at(++i);
            backup::SessionLock lock(backup::lock_path(session));
            s["held"] = lock.acquire();
            held.push_back(std::move(lock));
        } else if (op == "scan") {
            s.update(scan());
        } else if (op == "describe") {
            const fs::path file = path_utf8::fs_path(a.at(++i));
            std::ifstream in(file, std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            const std::optional<backup::Entry> e = backup::entry_of(text, path_utf8::utf8_path(file.stem()));
            s["entry"] = e ? entry_json(*e) : Json();
            s["text"] = e ? Json(backup::describe(*e)) : Json();
        } else if (op == "export") {
            const std::unique_ptr<Document> doc = read_document(a.at(i + 1));
            const std::string out = a.at(i + 2);
            const std::string version = a.at(i + 3);
            i += 3;
            const std::optional<fs::path> bak = backup::make_bak(path_utf8::fs_path(out));
            s["out"] = out;
            s["bak"] = bak ? Json(path_utf8::utf8_path(*bak)) : Json();
            s["warnings"] = backup::safe_export(*doc, out, version);
        } else {
            throw UsageError("unknown step: " + op);
        }
        steps.push_back(std::move(s));
    }
    Json out;
    out["folder"] = path_utf8::utf8_path(backup::backup_dir(false));
    out["steps"] = std::move(steps);
    print_json(out);
    return 0;
}

VM_PROBE_COMMAND(Command{"autosave",
                         "DATA STEP...   (autosave copies in data folder DATA; steps: write SESSION|new KEY DRAWING "
                         "META | lock SESSION | scan | describe FILE.json | export DRAWING OUT VERSION)",
                         run_autosave});

}  // namespace
}  // namespace vm::probe
