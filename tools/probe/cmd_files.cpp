// vmprobe import / convert: drawing files in and out. convert reads IN by its
// extension and writes OUT by its extension through the readers and writers
// that the file kinds register (tools/probe/convert.h).
#include <cstdio>

#include "core/model/document.h"
#include "fileio/dxf_reader.h"
#include "fileio/import_dispatch.h"
#include "render/fonts.h"
#include "tools/probe/convert.h"
#include "tools/probe/gui_app.h"
#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

// Laser texts are rebuilt with the system's fonts, as in the program.
void install_fonts() {
    fonts::install();
    ensure_gui_app();
}

int import(Args& a) {
    if (!a.flag("no-fonts")) install_fonts();
    dxf_reader::ImportOptions opt;
    opt.background = a.flag("background");
    const import_dispatch::Imported r = import_dispatch::import_any(a.at(0), opt);
    if (a.flag("json")) {
        print_json(document_json(*r.doc, r.summary()));
    } else {
        std::fputs((r.summary() + "\n").c_str(), stdout);
    }
    return 0;
}

int convert(Args& a) {
    const std::string& in = a.at(0);
    const std::string& out = a.at(1);
    const DocWriter* write = find_writer(out);
    if (!write) throw UsageError("writing " + extension_of(out) + " files is not available in this build");
    // Texts are measured and laser texts outlined with the system's fonts, as
    // in the program.
    install_fonts();
    const std::unique_ptr<Document> doc = read_document(in);
    print_json((*write)(*doc, out, a));
    return 0;
}

VM_PROBE_COMMAND(Command{"import",
                         "FILE [--json] [--no-fonts] [--background]   (a drawing file of any format, chosen "
                         "by its extension: the import report's summary, or the drawing as JSON)",
                         import});
// The value options of every writer are listed here (options are parsed
// before the writer is known).
VM_PROBE_COMMAND(Command{"convert",
                         "IN OUT [--version R12|2000|2004|2007|2010|2013|2018] [writer options]   "
                         "(IN: any drawing file, .json as import --json or the clipboard writes it, - for JSON on stdin;\n"
                         "      OUT: .dxf, .pdf, .svg, .png, .plt, .json as import --json prints it)\n"
                         "      .dxf: [--version V] [--contours-only]\n"
                         "      .pdf: [--fmt F] [--orientation O] [--scale S] [--min-auto-scale S] [--line MM]\n"
                         "            [--dim-line MM] [--font F] [--color] [--fields JSON] [--pages JSON|FILE]\n"
                         "      .svg, .png: [--margin MM] [--line MM] [--color] [--transparent] [--contours-only]"
                         " [--dpi N]\n"
                         "      .png with --size, --view, --bg, --pen, --dim-pen, --dash-px, --min-text, --mono,\n"
                         "            --fast or --no-aa: the plain render (see render)",
                         convert,
                         {"version", "size", "bg", "pen", "dim-pen", "dash-px", "min-text", "font", "view", "fmt",
                          "orientation", "scale", "min-auto-scale", "line", "dim-line", "fields", "pages", "margin",
                          "dpi"}});

}  // namespace
}  // namespace vm::probe
