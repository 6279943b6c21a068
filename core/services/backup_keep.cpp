// The old content of a file overwritten in place, kept in the autosave
// folder until the new content is whole (core/services/backup_keep.h).
#include "core/services/backup_keep.h"

#include <ctime>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "core/services/app_config.h"
#include "core/services/errlog.h"
#include "core/services/path_utf8.h"

namespace vm::backup {

namespace fs = std::filesystem;

namespace {

// The copy is the only one of its session.
constexpr int KEY = 1;
// Seconds back from now tried for a session id of the copy's own: the
// window's session of this process may have been started this very second.
constexpr int ID_TRIES = 60;

Entry meta_of(const fs::path& target) {
    Entry m = Entry::object();
    m["title"] = path_utf8::utf8_path(target.filename());
    m["file_path"] = path_utf8::utf8_path(target);
    m["save_path"] = path_utf8::utf8_path(target);
    m["version"] = nullptr;
    m["image_path"] = nullptr;
    m["app"] = app_config::app_name() + " " + app_config::app_version();
    m[KeptContent::FLAG] = true;
    return m;
}

}  // namespace

void copy_file_into(const fs::path& from, Sink& sink) {
    std::ifstream in(from, std::ios::binary);
    if (!in) throw fs::filesystem_error("odczyt", from, std::error_code(EIO, std::generic_category()));
    std::string buf(1u << 16, '\0');
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        if (in.gcount() > 0) sink.write(std::string_view(buf.data(), static_cast<std::size_t>(in.gcount())));
    }
    if (in.bad()) throw fs::filesystem_error("odczyt", from, std::error_code(EIO, std::generic_category()));
}

KeptContent KeptContent::keep(const fs::path& target, const fs::path& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size == 0) return KeptContent(State::Nothing);
    const HookPause pause;
    KeptContent k(State::Failed);
    try {
        const long long now = static_cast<long long>(std::time(nullptr));
        for (int back = 0; back < ID_TRIES && !k.lock_; ++back) {
            const std::string id = session_id_at(now - back);
            const fs::path lock = lock_path(id);
            // A lock file that is there belongs to another session, alive or not.
            if (fs::exists(fs::symlink_status(lock, ec))) continue;
            SessionLock held(lock);
            if (!held.acquire()) continue;
            k.session_ = id;
            k.lock_.emplace(std::move(held));
        }
        if (!k.lock_) return k;
        fs::path dxf = base_path(k.session_, KEY);
        dxf += ".dxf";
        safe_write(dxf, [&](Sink& s) { copy_file_into(file, s); });
        write_description(k.session_, KEY, 0, meta_of(target));
        k.copy_ = std::move(dxf);
        k.state_ = State::Kept;
        return k;
    } catch (const std::exception&) {  // the autosave folder or the file refused: the save must not go on
        errlog::log_exception("Kopia przed zapisem");
    }
    if (k.lock_) {
        remove_autosave(k.session_, KEY);
        k.lock_->release(true);
        k.lock_.reset();
    }
    k.copy_.clear();
    return k;
}

std::optional<std::string> KeptContent::old_bytes() const {
    if (state_ != State::Kept) return std::nullopt;
    struct Bytes final : Sink {
        void write(std::string_view b) override { text.append(b); }
        std::string text;
    } bytes;
    try {
        copy_file_into(copy_, bytes);
    } catch (const std::exception&) {  // unreadable: the caller keeps the copy
        return std::nullopt;
    }
    return std::move(bytes.text);
}

void KeptContent::done() {
    if (state_ != State::Kept) return;
    remove_autosave(session_, KEY);
    if (lock_) lock_->release(true);
    lock_.reset();
    copy_.clear();
    state_ = State::Nothing;
}

}  // namespace vm::backup
