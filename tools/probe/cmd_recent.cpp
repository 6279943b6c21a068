// vmprobe recent DATA STEP...: the recent-files list (core/services/recent.h) of the
// data folder DATA, changed step by step as the window and the file browser
// change it:
//
//   add PATH | pin PATH | unpin PATH | remove PATH | clear-missing | load
//
// (`load` reads the list file again, as the next start would). Prints the
// list file, the cap, each step (`clear-missing` with how many it dropped),
// the entries in list order and the `recent` and `pinned` paths.
#include "core/services/recent.h"
#include "tools/probe/data_arg.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

int run_recent(Args& a) {
    use_data_folder(a.at(0));
    recent::RecentFiles list;
    Json steps = Json::array();
    for (std::size_t i = 1; i < a.size(); ++i) {
        const std::string& op = a.at(i);
        Json s{{"op", op}};
        if (op == "clear-missing") {
            s["dropped"] = list.clear_missing();
        } else if (op == "load") {
            list.load();
        } else {
            const std::string& path = a.at(++i);
            s["path"] = path;
            if (op == "add")
                list.add(path);
            else if (op == "pin")
                list.set_pinned(path, true);
            else if (op == "unpin")
                list.set_pinned(path, false);
            else if (op == "remove")
                list.remove(path);
            else
                throw UsageError("unknown step: " + op);
        }
        steps.push_back(std::move(s));
    }
    Json items = Json::array();
    for (const recent::RecentEntry& e : list.items())
        items.push_back(Json{{"path", e.path}, {"time", e.time}, {"pinned", e.pinned}});
    Json out;
    out["file"] = list.path().string();
    out["max_recent"] = recent::MAX_RECENT;
    out["steps"] = std::move(steps);
    out["items"] = std::move(items);
    out["recent"] = list.recent();
    out["pinned"] = list.pinned();
    print_json(out);
    return 0;
}

VM_PROBE_COMMAND(Command{"recent",
                         "DATA STEP...   (the recent-files list in data folder DATA; steps: add PATH | pin PATH | "
                         "unpin PATH | remove PATH | clear-missing | load)",
                         run_recent});

}  // namespace
}  // namespace vm::probe
