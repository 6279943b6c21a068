// Why a drawing file's path leads to no file, from the error the file
// system gave when the readers looked at it; shared by the DXF reader and
// the other readers so that each case is worded once.
//
//   if (ec || !fs::exists(st))
//       throw ReaderError("Nie można otworzyć pliku " + shown + ": " + missing_reason(ec) + ".");
//
// Header-only: the DXF layer is also built alone (the fuzz targets).
#pragma once

#include <string>
#include <system_error>

namespace vm {

inline std::string missing_reason(const std::error_code& ec) {
    if (ec == std::errc::too_many_symbolic_link_levels) return "dowiązania symboliczne tworzą pętlę";
    if (ec == std::errc::permission_denied) return "brak dostępu do folderu";
    if (ec == std::errc::not_a_directory) return "ścieżka prowadzi przez plik, nie przez folder";
    return "plik nie istnieje";
}

}  // namespace vm
