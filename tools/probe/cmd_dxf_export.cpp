// The .dxf writer of `vmprobe convert`: the drawing saved as DXF by the
// program's own writer (fileio/dxf_writer.h). Options: --version (a release
// code such as R2010 or its label such as 2010; default R2010) and the flag
// --contours-only. Answers the file, the version written, the number of
// drawing entities written, the size and the save's warnings.
#include <chrono>
#include <cmath>
#include <filesystem>

#include "core/model/document.h"
#include "fileio/dxf/writer.h"
#include "fileio/dxf_writer.h"
#include "tools/probe/convert.h"
#include "tools/probe/probe.h"

namespace vm::probe {

std::string dxf_release_code(const std::string& v) {
    for (const auto& d : dxf_writer::DXF_VERSIONS)
        if (v == d.code || v == d.label || v == d.acad) return std::string(d.code);
    // Anything else goes to the writer, which refuses it with its message.
    return v;
}

namespace {

Json write_dxf(const Document& doc, const std::string& out, Args& a) {
    const std::string version =
        dxf_release_code(a.option("version").value_or(std::string(dxf_writer::DEFAULT_DXF_VERSION)));
    const auto t0 = std::chrono::steady_clock::now();
    dxf_writer::Built built = dxf_writer::build_dxf(doc, version, a.flag("contours-only"));
    built.dxf->save_file(out);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(out, ec);
    Json j;
    j["out"] = out;
    j["version"] = version;
    j["acad"] = std::string(built.dxf->version());
    j["entities"] = built.entities;
    j["bytes"] = ec ? 0 : static_cast<std::uint64_t>(bytes);
    j["warnings"] = built.warnings;
    j["ms"] = std::round(ms * 100.0) / 100.0;
    return j;
}

VM_PROBE_WRITER(".dxf", write_dxf);

// vmprobe dxf-versions [CODE...]: the versions offered for saving (release
// code, label, DXF version code, version label, tooltip, and the default),
// or for each CODE its version label, whether it is offered and its tooltip.
int dxf_versions(Args& a) {
    if (a.size() == 0) {
        Json list = Json::array();
        for (const auto& d : dxf_writer::DXF_VERSIONS)
            list.push_back(Json{{"code", d.code},
                                {"label", d.label},
                                {"acad", d.acad},
                                {"version_label", dxf_writer::version_label(d.code)},
                                {"hint", dxf_writer::dxf_hint(d.code)}});
        Json j;
        j["versions"] = std::move(list);
        j["default"] = dxf_writer::DEFAULT_DXF_VERSION;
        print_json(j);
        return 0;
    }
    Json list = Json::array();
    for (const std::string& code : a.positional())
        list.push_back(Json{{"code", code},
                            {"version_label", dxf_writer::version_label(code)},
                            {"offered", dxf_writer::is_dxf_version(code)},
                            {"hint", dxf_writer::dxf_hint(code)}});
    print_json(list);
    return 0;
}

VM_PROBE_COMMAND(Command{"dxf-versions",
                         "[CODE...]   (the DXF versions offered for saving with labels and tooltips, or the label "
                         "of each release or DXF version code)",
                         dxf_versions});

}  // namespace
}  // namespace vm::probe
