#include "core/library/folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "core/geom/num.h"
#include "core/geom/utf8.h"
#include "core/services/path_utf8.h"

#ifdef _WIN32
#include <process.h>
#include <shlobj.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vm::library {

namespace {

long long pid() {
#ifdef _WIN32
    return _getpid();
#else
    return getpid();
#endif
}

fs::path home() {
#ifdef _WIN32
    const char* h = std::getenv("USERPROFILE");
#else
    const char* h = std::getenv("HOME");
#endif
    return h ? path_utf8::fs_path(h) : fs::path();
}

// Lower case for the sort order of names: ASCII and the Latin letters of
// Latin-1 and Latin Extended-A (the Polish ones among them).
char32_t lower_cp(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c >= 0x100 && c <= 0x137 && c % 2 == 0) return c + 1;
    if (c >= 0x139 && c <= 0x148 && c % 2 == 1) return c + 1;
    if (c >= 0x14A && c <= 0x177 && c % 2 == 0) return c + 1;
    if (c >= 0x179 && c <= 0x17E && c % 2 == 1) return c + 1;
    return c;
}

void put_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string lower_name(const fs::path& p) {
    const std::string s = path_utf8::utf8_path(p.filename());
    std::string out;
    for (std::size_t i = 0; i < s.size();) put_utf8(out, lower_cp(utf8::decode(s, i)));
    return out;
}

bool ends_dxf(const fs::path& p) {
    const std::string n = lower_name(p);
    return n.size() >= 4 && n.compare(n.size() - 4, 4, ".dxf") == 0;
}

}  // namespace

fs::path default_folder(const fs::path& root) { return root / "biblioteka"; }

fs::path documents_folder() {
    fs::path docs;
#ifdef _WIN32
    wchar_t buf[MAX_PATH];
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, buf))) docs = fs::path(buf);
#endif
    if (docs.empty()) {
        std::error_code ec;
        const fs::path h = home();
        if (fs::is_directory(h / "Documents", ec))
            docs = h / "Documents";
        else if (fs::is_directory(h / "Dokumenty", ec))
            docs = h / "Dokumenty";
        else
            docs = h / "Documents";
    }
    return docs / "Vellomar" / "biblioteka";
}

// The probe is written straight, not through the safe save: it is no file
// of the user's and is removed at once.
bool is_writable_dir(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path, ec)) return false;
    const fs::path probe = path / (".vellomar_test_" + num::int_text(pid()));
#ifdef _WIN32
    FILE* f = _wfopen(probe.c_str(), L"wb");
#else
    FILE* f = std::fopen(probe.c_str(), "wb");
#endif
    if (!f) return false;
    const bool wrote = std::fwrite("ok", 1, 2, f) == 2;
    const bool closed = std::fclose(f) == 0;
    const bool removed = fs::remove(probe, ec) && !ec;
    return wrote && closed && removed;
}

int copy_missing(const fs::path& source, const fs::path& dest) {
    int copied = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(source, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_regular_file(e2)) continue;
        const fs::path rel = fs::relative(it->path(), source, e2);
        if (e2) continue;
        const fs::path target = dest / rel;
        if (fs::symlink_status(target, e2).type() != fs::file_type::not_found) continue;  // anything there stays
        fs::create_directories(target.parent_path(), e2);
        if (e2) continue;
        if (!fs::copy_file(it->path(), target, fs::copy_options::none, e2) || e2) continue;
        const auto t = fs::last_write_time(it->path(), e2);
        if (!e2) fs::last_write_time(target, t, e2);
        ++copied;
    }
    return copied;
}

Resolved resolve_folder(const fs::path& app_root, const fs::path& configured,
                        const std::optional<fs::path>& documents) {
    if (!configured.empty() && is_writable_dir(configured)) return {configured, {}};
    const fs::path beside = default_folder(app_root);
    if (is_writable_dir(beside)) {
        std::string note;
        if (!configured.empty())
            note = "Folder biblioteki " + path_utf8::utf8_path(configured) + " jest niedostępny — używam " +
                   path_utf8::utf8_path(beside) + ".";
        return {beside, note};
    }
    const fs::path docs = documents ? *documents : documents_folder();
    if (is_writable_dir(docs)) {
        int copied = 0;
        std::error_code ec;
        if (fs::is_directory(beside, ec)) copied = copy_missing(beside, docs);
        std::string note =
            "Biblioteka „Moje DXF”: " + path_utf8::utf8_path(docs) + " (folder programu jest tylko do odczytu";
        if (copied > 0) note += ", skopiowano " + num::int_text(copied) + " plików";
        return {docs, note + ")."};
    }
    return {beside, "Nie można zapisywać w folderze biblioteki (" + path_utf8::utf8_path(beside) +
                        ") — dodawanie części nie zadziała."};
}

namespace {

void scan_into(const fs::path& root, const fs::path& dir, const std::string& category, ScanResult& out) {
    std::vector<fs::path> files, dirs;
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (it->is_directory(e2))
            dirs.push_back(it->path());
        else if (ends_dxf(it->path()))
            files.push_back(it->path());
    }
    auto by_lower = [](const fs::path& a, const fs::path& b) { return lower_name(a) < lower_name(b); };
    std::stable_sort(files.begin(), files.end(), by_lower);
    std::stable_sort(dirs.begin(), dirs.end(), by_lower);
    if (!files.empty()) out.emplace_back(category, std::move(files));
    for (const fs::path& d : dirs) {
        const std::string name = path_utf8::utf8_path(d.filename());
        scan_into(root, d, category.empty() ? name : category + " / " + name, out);
    }
}

}  // namespace

ScanResult scan_folder(const fs::path& folder) {
    ScanResult out;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return out;
    scan_into(folder, folder, "", out);
    return out;
}

}  // namespace vm::library
