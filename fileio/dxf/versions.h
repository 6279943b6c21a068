// DXF version codes ($ACADVER) and their release names.
#pragma once

#include <string_view>

namespace vm::dxf {

// The release name of a version code: AC1009 R12, AC1012 R13, AC1014 R14,
// AC1015 R2000, AC1018 R2004, AC1021 R2007, AC1024 R2010, AC1027 R2013,
// AC1032 R2018; any other text is returned unchanged.
std::string_view release_name(std::string_view acad_version);

// The version code of a release name (the reverse of release_name, any
// case); empty for an unknown name.
std::string_view acad_version(std::string_view release);

}  // namespace vm::dxf
