// Replacing a small file in one step: the bytes go to a temporary file in
// the same folder, are flushed to the disk, and the temporary file is then
// renamed over the target, so a reader sees either the old or the new
// content and a crash never leaves half a file.
#pragma once

#include <filesystem>
#include <string_view>

namespace vm {

// Writes bytes to temp (same folder as target), flushes, renames it over
// target. On failure the target is untouched, the temporary file removed
// and false returned.
bool write_atomic(const std::filesystem::path& target, const std::filesystem::path& temp, std::string_view bytes);

}  // namespace vm
