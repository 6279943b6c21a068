// One input through the autosave scan's reading of a description, as the
// fuzzer and the corpus regression test both run it: the text read as the
// description of a copy of one session and of another, and the accepted
// entry described for the recovery dialog.
//
// A refused text (no entry) is the expected answer to bad input; an
// exception, a crash, a hang, undefined behaviour or a broken invariant
// (checked with `require`, which aborts) is a bug.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/services/backup.h"

namespace vm::backup::fuzz {

inline void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "autosave fuzz: broken invariant: %s\n", what);
    std::abort();
}

inline int run_one(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::string_view stem : {"20261214_120000_42_1", "20261214_120000_4_2", "x"}) {
        const std::optional<Entry> e = entry_of(text, stem);
        if (!e) continue;
        require(e->is_object(), "an entry that is not an object");
        const std::string session = e->at("session").get<std::string>();
        require(is_session_id(session), "a session that is no id");
        require(stem.substr(0, session.size() + 1) == session + "_", "a session other than the file's");
        const std::string line = describe(*e);
        require(line.find(" — autozapis ") != std::string::npos, "a description without its stamp");
        require(line.find(" obiektów") != std::string::npos, "a description without its count");
    }
    return 0;
}

}  // namespace vm::backup::fuzz
