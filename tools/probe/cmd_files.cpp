// vmprobe import / convert: drawing files in and out.
#include <cstdio>

#include "tools/probe/probe.h"

namespace vm::probe {
namespace {

int not_yet(const char* what) {
    std::fprintf(stderr, "vmprobe %s: not available yet in this build\n", what);
    return 1;
}

VM_PROBE_COMMAND(Command{"import", "FILE [--json]", [](Args&) { return not_yet("import"); }});
VM_PROBE_COMMAND(Command{"convert", "IN OUT [--version R12|2000|2004|2007|2010|2013|2018]",
                         [](Args&) { return not_yet("convert"); },
                         {"version"}});

}  // namespace
}  // namespace vm::probe
