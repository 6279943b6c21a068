/*
 * Translates between DXF version codes and release names by scanning one small table in either
 * direction with iequals, so a row added to the table serves both lookups.
 */
#include "fileio/dxf/versions.h"

#include "fileio/dxf/tags.h"

namespace vm::dxf {
namespace {

struct Release {
    std::string_view code;
    std::string_view name;
};

constexpr Release RELEASES[] = {
    {"AC1009", "R12"},   {"AC1012", "R13"},   {"AC1014", "R14"},   {"AC1015", "R2000"}, {"AC1018", "R2004"},
    {"AC1021", "R2007"}, {"AC1024", "R2010"}, {"AC1027", "R2013"}, {"AC1032", "R2018"},
};

}  // namespace

std::string_view release_name(std::string_view acad_version) {
    for (const auto& r : RELEASES)
        if (iequals(r.code, acad_version)) return r.name;
    // The caller's own view comes back, valid only while its text lives.
    return acad_version;
}

std::string_view acad_version(std::string_view release) {
    for (const auto& r : RELEASES)
        if (iequals(r.name, release)) return r.code;
    return {};
}

}  // namespace vm::dxf
