/*
 * Gathers the outcome of write, flush, sync and close in one flag, and renames only if all
 * succeeded.
 */
#include "core/atomic_write.h"

#include <cstdio>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace vm {

bool write_atomic(const std::filesystem::path& target, const std::filesystem::path& temp, std::string_view bytes) {
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
#ifndef _WIN32
    // fsync sees only what fflush has already handed to the system.
    ok = ::fsync(fileno(f)) == 0 && ok;
#endif
    // With the call left of `&&`, the file is closed even after an earlier failure.
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temp, target, ec);
        ok = !ec;
    }
    if (!ok) std::filesystem::remove(temp, ec);
    return ok;
}

}  // namespace vm
