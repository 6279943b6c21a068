// The parts library model: build with defaults overlaid, boxes and the
// insertion modes, the scan of a folder, and the choice of the library
// folder with its notes. The folder cases that need a folder nobody may
// write run the probe as an unprivileged user (tests run as the superuser
// in CI, who may write anywhere).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/library/families.h"
#include "core/library/folder.h"
#include "core/services/backup.h"
#include "support/data_folder.h"
#include "support/paths.h"
#include "support/process.h"

namespace vm::library {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& p, const std::string& text = "0\nEOF\n") {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

TEST(LibraryModel, BuildOverlaysTheGivenValuesOnTheDefaults) {
    const LibItem& w = *BUILTIN_BY_KEY().at("washer");
    EXPECT_EQ(w.defaults().size(), 2u);
    const Part p = build(w, {{"d", 8.0}, {"unknown", 1.0}});
    EXPECT_DOUBLE_EQ(dynamic_cast<const Circle&>(*p[0]).radius, 15);
    EXPECT_DOUBLE_EQ(dynamic_cast<const Circle&>(*p[1]).radius, 4);
    EXPECT_EQ(number_of({{"n", 3LL}}, "n"), 3.0) << "a whole number reads as a number";
    EXPECT_EQ(number_of({}, "n"), 0.0);
    EXPECT_EQ(text_of({{"M", std::string("M8")}}, "M"), "M8");
}

TEST(LibraryModel, BoxesAndInsertionModes) {
    Part none;
    EXPECT_EQ(bbox_of(none), std::nullopt);
    EXPECT_NO_THROW(rebase(none, INSERT_CENTER));

    Part circle{std::make_shared<Circle>(Pt{5, 5}, 5)};
    rebase(circle, INSERT_DEFAULT);
    EXPECT_EQ(dynamic_cast<const Circle&>(*circle[0]).center, (Pt{5, 5}));
    rebase(circle, "cokolwiek");
    EXPECT_EQ(dynamic_cast<const Circle&>(*circle[0]).center, (Pt{5, 5}));
    const Part& same = rebase(circle, INSERT_CENTER);
    EXPECT_EQ(&same, &circle);
    EXPECT_EQ(dynamic_cast<const Circle&>(*circle[0]).center, (Pt{0, 0}));

    Part rect = build(*BUILTIN_BY_KEY().at("rect_hole"), {{"B", 20.0}, {"H", 10.0}, {"R", 0.0}});
    const auto box = bbox_of(rect);
    ASSERT_TRUE(box);
    EXPECT_EQ(*box, (Box{-10, -5, 10, 5}));
    rebase(rect, INSERT_LOWER_LEFT);
    EXPECT_EQ(*bbox_of(rect), (Box{0, 0, 20, 10}));

    Part two{std::make_shared<Line>(Pt{-4, 1}, Pt{0, 3}), std::make_shared<Circle>(Pt{10, 10}, 2)};
    EXPECT_EQ(*bbox_of(two), (Box{-4, 1, 12, 12}));
    rebase(two, INSERT_CENTER);
    EXPECT_EQ(*bbox_of(two), (Box{-8, -5.5, 8, 5.5}));
}

TEST(LibraryModel, ScanListsDxfFilesByCategoryInCaseFreeOrder) {
    const test::TempFolder tmp;
    const fs::path lib = tmp.path() / "lib";
    EXPECT_TRUE(scan_folder(lib).empty()) << "missing folder";
    EXPECT_TRUE(scan_folder({}).empty());
    touch(lib / "plik.dxf");
    EXPECT_TRUE(scan_folder(lib / "plik.dxf").empty()) << "a file is no folder";
    touch(lib / "b.DXF");
    touch(lib / "A.dxf");
    touch(lib / "c.dxf.bak");
    touch(lib / "d.dwg");
    touch(lib / "Kotwy" / "M12" / "k.dxf");
    touch(lib / "Kotwy" / "M12" / "J.dxf");
    touch(lib / "kątowniki" / "x.dxf");
    touch(lib / "Puste" / "opis.txt");
    touch(lib / "Zz" / "ż.dxf");
    const ScanResult r = scan_folder(lib);
    std::vector<std::string> cats;
    for (const auto& [c, files] : r) cats.push_back(c);
    EXPECT_EQ(cats, (std::vector<std::string>{"", "Kotwy / M12", "kątowniki", "Zz"}));
    ASSERT_EQ(r[0].second.size(), 3u);
    EXPECT_EQ(r[0].second[0], lib / "A.dxf");
    EXPECT_EQ(r[0].second[1], lib / "b.DXF");
    EXPECT_EQ(r[0].second[2], lib / "plik.dxf");
    EXPECT_EQ(r[1].second, (std::vector<fs::path>{lib / "Kotwy" / "M12" / "J.dxf", lib / "Kotwy" / "M12" / "k.dxf"}));

    // Files only in subfolders: no entry for the folder itself.
    const fs::path only = tmp.path() / "only";
    touch(only / "Sub" / "a.dxf");
    const ScanResult r2 = scan_folder(only);
    ASSERT_EQ(r2.size(), 1u);
    EXPECT_EQ(r2[0].first, "Sub");
}

TEST(LibraryModel, CopyOfShippedPartsNeverOverwrites) {
    const test::TempFolder tmp;
    const fs::path src = tmp.path() / "src", dst = tmp.path() / "dst";
    touch(src / "a.dxf", "A");
    touch(src / "Kat" / "b.dxf", "B");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(src / "a.dxf", old);
    touch(dst / "Kat" / "b.dxf", "mine");
    EXPECT_EQ(copy_missing(src, dst), 1);
    EXPECT_EQ(fs::last_write_time(dst / "a.dxf"), old) << "the modification time is kept";
    std::ifstream in(dst / "Kat" / "b.dxf");
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "mine");
    EXPECT_EQ(copy_missing(src, dst), 0);
    EXPECT_EQ(copy_missing(tmp.path() / "none", dst), 0);
}

TEST(LibraryModel, DocumentsFolderFollowsTheHomeFolder) {
    const test::TempFolder tmp;
    const test::ScopedEnv home("HOME", tmp.path().string());
    EXPECT_EQ(documents_folder(), tmp.path() / "Documents" / "Vellomar" / "biblioteka");
    fs::create_directories(tmp.path() / "Dokumenty");
    EXPECT_EQ(documents_folder(), tmp.path() / "Dokumenty" / "Vellomar" / "biblioteka");
    fs::create_directories(tmp.path() / "Documents");
    EXPECT_EQ(documents_folder(), tmp.path() / "Documents" / "Vellomar" / "biblioteka");
    EXPECT_EQ(default_folder("/opt/v"), fs::path("/opt/v/biblioteka"));
}

using test::as_user;

struct Answer {
    std::string folder, note;
};

Answer resolve_as_user(const std::string& user, const fs::path& app, const fs::path& configured, const fs::path& docs) {
    std::string cmd =
        user + test::probe() + " library folder '" + app.string() + "' --documents '" + docs.string() + "'";
    if (!configured.empty()) cmd += " --configured '" + configured.string() + "'";
    const test::Ran r = test::run(cmd + " 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
    const auto j = nlohmann::json::parse(r.out, nullptr, false);
    if (!j.is_object()) return {"?", r.out};
    return {j.value("folder", ""), j.value("note", "")};
}

TEST(LibraryFolder, ChoiceAndNotesAsAnUnprivilegedUser) {
    const auto user = as_user();
    if (!user) GTEST_SKIP() << "no setpriv to run as an unprivileged user";
    const test::TempFolder tmp;
    ::chmod(tmp.path().c_str(), 0777);
    const fs::path open_app = tmp.path() / "app_rw";
    const fs::path ro_app = tmp.path() / "app_ro";
    const fs::path docs = tmp.path() / "home" / "Documents" / "Vellomar" / "biblioteka";
    const fs::path locked = tmp.path() / "zablokowany";
    fs::create_directories(open_app);
    fs::create_directories(locked);
    fs::create_directories(tmp.path() / "home");
    touch(ro_app / "biblioteka" / "płyta.dxf");
    touch(ro_app / "biblioteka" / "Kotwy" / "k.dxf");
    ::chmod(open_app.c_str(), 0777);
    ::chmod((tmp.path() / "home").c_str(), 0777);
    ::chmod(locked.c_str(), 0555);
    for (const fs::path& p : {ro_app, ro_app / "biblioteka", ro_app / "biblioteka" / "Kotwy"}) ::chmod(p.c_str(), 0555);

    // A configured folder that can be created is created and used, quietly.
    const fs::path made = tmp.path() / "home" / "moja" / "biblioteka";
    Answer a = resolve_as_user(*user, open_app, made, docs);
    EXPECT_EQ(a.folder, made.string());
    EXPECT_EQ(a.note, "");
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_TRUE(fs::is_empty(made)) << "the probe file is removed";

    // A configured folder that cannot be written, a writable program folder.
    a = resolve_as_user(*user, open_app, locked / "x", docs);
    EXPECT_EQ(a.folder, (open_app / "biblioteka").string());
    EXPECT_EQ(a.note, "Folder biblioteki " + (locked / "x").string() + " jest niedostępny — używam " +
                          (open_app / "biblioteka").string() + ".");
    a = resolve_as_user(*user, open_app, {}, docs);
    EXPECT_EQ(a.note, "") << "nothing configured: nothing to say";

    // A read-only program folder: the first start copies the shipped parts.
    a = resolve_as_user(*user, ro_app, {}, docs);
    EXPECT_EQ(a.folder, docs.string());
    EXPECT_EQ(a.note, "Biblioteka „Moje DXF”: " + docs.string() +
                          " (folder programu jest tylko do odczytu, skopiowano 2 plików).");
    EXPECT_TRUE(fs::exists(docs / "płyta.dxf"));
    EXPECT_TRUE(fs::exists(docs / "Kotwy" / "k.dxf"));
    // The next start copies nothing; a deleted part comes back after that.
    a = resolve_as_user(*user, ro_app, {}, docs);
    EXPECT_EQ(a.note, "Biblioteka „Moje DXF”: " + docs.string() + " (folder programu jest tylko do odczytu).");
    fs::remove(docs / "płyta.dxf");
    a = resolve_as_user(*user, ro_app, {}, docs);
    EXPECT_EQ(a.note, "Biblioteka „Moje DXF”: " + docs.string() +
                          " (folder programu jest tylko do odczytu, skopiowano 1 plików).");

    // Nothing can be written: the folder beside the program with the warning.
    a = resolve_as_user(*user, ro_app, locked / "x", locked / "docs");
    EXPECT_EQ(a.folder, (ro_app / "biblioteka").string());
    EXPECT_EQ(a.note, "Nie można zapisywać w folderze biblioteki (" + (ro_app / "biblioteka").string() +
                          ") — dodawanie części nie zadziała.");
    for (const fs::path& p : {ro_app, ro_app / "biblioteka", ro_app / "biblioteka" / "Kotwy", locked})
        ::chmod(p.c_str(), 0755);
}

TEST(LibraryFolder, WritabilityInProcess) {
    const test::TempFolder tmp;
    EXPECT_TRUE(is_writable_dir(tmp.path() / "a" / "b"));
    EXPECT_TRUE(fs::is_empty(tmp.path() / "a" / "b"));
    touch(tmp.path() / "file");
    EXPECT_FALSE(is_writable_dir(tmp.path() / "file")) << "a file is no folder";
    EXPECT_FALSE(is_writable_dir(tmp.path() / "file" / "sub"));
    // Configured and writable: used as it is, nothing copied.
    const Resolved r = resolve_folder(tmp.path() / "app", tmp.path() / "conf", tmp.path() / "docs");
    EXPECT_EQ(r.folder, tmp.path() / "conf");
    EXPECT_EQ(r.note, "");
}

}  // namespace
}  // namespace vm::library
