// vmprobe library: the parts library model without a window: the choice of
// the library folder (the unprivileged-user tests run it through setpriv),
// the scan of a folder, a family's part, a DXF file as a part.

#include "core/geom/num.h"
#include "core/library/families.h"
#include "core/library/folder.h"
#include "core/services/path_utf8.h"
#include "fileio/library_dxf.h"
#include "probe.h"

namespace vm::probe {
namespace {

Json part_json(const library::Part& part) {
    Json rows = Json::array();
    for (const EntityPtr& e : part)
        rows.push_back(Json{{"cls", std::string(e->class_name())}, {"id", e->id}, {"st", e->state_json()}});
    Json out = {{"entities", rows}};
    if (auto b = library::bbox_of(part))
        out["bbox"] = Json::array({b->xmin, b->ymin, b->xmax, b->ymax});
    else
        out["bbox"] = nullptr;
    return out;
}

int run_library(Args& a) {
    const std::string what = a.size() > 0 ? a.at(0) : std::string();
    if (what == "folder" && a.size() == 2) {
        std::optional<std::filesystem::path> docs;
        if (auto d = a.option("documents")) docs = path_utf8::fs_path(*d);
        const library::Resolved r = library::resolve_folder(
            path_utf8::fs_path(a.at(1)), path_utf8::fs_path(a.option("configured").value_or("")), docs);
        print_json(Json{{"folder", path_utf8::utf8_path(r.folder)}, {"note", r.note}});
        return 0;
    }
    if (what == "scan" && a.size() == 2) {
        Json out = Json::array();
        for (const auto& [cat, files] : library::scan_folder(path_utf8::fs_path(a.at(1)))) {
            Json f = Json::array();
            for (const auto& p : files) f.push_back(path_utf8::utf8_path(p));
            out.push_back(Json{{"category", cat}, {"files", f}});
        }
        print_json(out);
        return 0;
    }
    if (what == "part" && a.size() == 2) {
        auto it = library::BUILTIN_BY_KEY().find(a.at(1));
        if (it == library::BUILTIN_BY_KEY().end()) throw UsageError("nieznana rodzina: " + a.at(1));
        library::Values values;
        if (auto v = a.option("values")) {
            const Json given = json_arg(*v);
            if (!given.is_object()) throw UsageError("--values: obiekt JSON");
            for (auto it2 = given.begin(); it2 != given.end(); ++it2) {
                const std::string k = it2.key();
                const Json& val = it2.value();
                if (val.is_string())
                    values[k] = val.get<std::string>();
                else if (val.is_number_integer())
                    values[k] = val.get<long long>();
                else if (val.is_number())
                    values[k] = val.get<double>();
                else
                    throw UsageError("wartość " + k + " nie jest liczbą ani tekstem");
            }
        }
        Json out = {{"key", it->second->key}};
        if (auto msg = library::validate(*it->second, values))
            out["message"] = *msg;
        else
            out["message"] = nullptr;
        library::Part part = library::build(*it->second, values);
        library::rebase(part, a.option("mode").value_or(std::string(library::INSERT_DEFAULT)));
        out.update(part_json(part));
        print_json(out);
        return 0;
    }
    if (what == "dxf" && a.size() == 2) {
        print_json(part_json(library::load_dxf_part(path_utf8::fs_path(a.at(1)))));
        return 0;
    }
    throw UsageError("library folder|scan|part|dxf ...");
}

VM_PROBE_COMMAND(Command{
    "library",
    "folder APP_ROOT [--configured DIR] [--documents DIR] | scan FOLDER | part KEY [--values JSON] "
    "[--mode M] | dxf FILE   (the parts library: folder choice with its note, folder scan, a "
    "family's part, a DXF file as a part)",
    run_library,
    {"configured", "documents", "values", "mode"}});

}  // namespace
}  // namespace vm::probe
