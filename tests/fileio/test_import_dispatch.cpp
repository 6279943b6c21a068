// Opening drawing files by extension: the lists, the extension of a path,
// the choice of reader, installed readers, DWG and the formats whose readers
// are still to come or not installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fileio/dxf/options.h"
#include "fileio/import_dispatch.h"
#include "fileio/readers/import_common.h"

namespace {

namespace fs = std::filesystem;
namespace id = vm::import_dispatch;

// The extension is lowercased, keeps its dot and is only the last suffix, so x.tar.GZ gives .gz.
// Both slash and backslash end a folder name, so the dot in data.old doesn't count. A dot that
// opens the name starts no extension, yet ..x gives .x, and a name ending in a dot gives the dot
// alone.
TEST(ImportDispatch, ExtensionOfTheLastComponent) {
    struct Case {
        const char* path;
        const char* ext;
    };
    for (const Case c : {Case{"RYSUNEK.DXF", ".dxf"}, Case{"a/b/rysunek.Dxf", ".dxf"}, Case{"plan.PLT", ".plt"},
                         Case{"x.tar.GZ", ".gz"}, Case{"data.old/plik", ""}, Case{"data.old\\plik", ""},
                         Case{".bashrc", ""}, Case{"dir/.hidden", ""}, Case{"..x", ".x"}, Case{"plik", ""},
                         Case{"kropka.", "."}, Case{"", ""}}) {
        EXPECT_EQ(id::ext_of(c.path), c.ext) << c.path;
    }
}

// The combined lists must be the format lists joined in exactly this order, with the images last.
// A new extension therefore has to go into its format's list and into the combined ones at the
// matching place.
TEST(ImportDispatch, Lists) {
    std::vector<std::string_view> vector;
    auto add = [&vector](const auto& l) { vector.insert(vector.end(), l.begin(), l.end()); };
    add(id::DXF_EXT);
    add(id::SVG_EXT);
    add(id::HPGL_EXT);
    add(id::LCC_EXT);
    add(id::GCODE_EXT);
    add(id::PDF_EXT);
    EXPECT_EQ(vector, std::vector<std::string_view>(id::VECTOR_EXT.begin(), id::VECTOR_EXT.end()));
    add(id::IMAGE_EXT);
    EXPECT_EQ(vector, std::vector<std::string_view>(id::OPEN_EXT.begin(), id::OPEN_EXT.end()));
    // Every drawing format has its name, and only those.
    for (std::string_view e : id::VECTOR_EXT) EXPECT_TRUE(id::format_name(std::string("a") + std::string(e))) << e;
    EXPECT_EQ(*id::format_name("a.LCC"), "NC");
    EXPECT_EQ(*id::format_name("a.ai"), "PDF");
    EXPECT_EQ(*id::format_name("a.tap"), "G-code");
    EXPECT_EQ(*id::format_name("a.hgl"), "HPGL");
    EXPECT_FALSE(id::format_name("a.png"));
    // DWG is in none of the lists and has no format name; is_dwg alone knows it, which lets
    // import_any answer with a message of its own.
    EXPECT_FALSE(id::format_name("a.dwg"));

    EXPECT_TRUE(id::is_dwg("model.DWG"));
    EXPECT_FALSE(id::is_openable("model.dwg"));
    EXPECT_TRUE(id::is_image("photo.JPG"));
    EXPECT_TRUE(id::is_openable("photo.JPG"));
    EXPECT_TRUE(id::is_openable("part.TAP"));
    EXPECT_FALSE(id::is_image("part.tap"));
    EXPECT_FALSE(id::is_openable("notes.txt"));
}

// A folder of this process, removed with all its files when the object goes. The name holds only
// the process id, so two objects alive at once in one process would share the folder and the first
// to go would delete it for both.
struct TempDir {
    fs::path dir = fs::temp_directory_path() / ("vm_dispatch_" + std::to_string(::getpid()));
    TempDir() { fs::create_directories(dir); }
    ~TempDir() { fs::remove_all(dir); }
    std::string put(const std::string& name, const std::string& bytes) const {
        // Makes the subfolder for names such as data.old/plik.
        fs::create_directories((dir / name).parent_path());
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before the path is returned.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
};

TEST(ImportDispatch, ChoosesTheReaderByExtension) {
    const TempDir t;
    // The pen goes up to 0,0 and then down to 400,0, so a single line is drawn.
    const std::string plt = "IN;SP1;PU0,0;PD400,0;";
    EXPECT_EQ(id::import_any(t.put("plan.PLT", plt)).summary(), "HPGL: wczytano 1 obiektów (linia×1)");
    EXPECT_EQ(id::import_any(t.put("part.TAP", "M3\nG1 X5\n")).summary(),
              "Program G-code: wczytano 1 obiektów (linia×1)");
    for (const char* e : {".nc", ".gcode", ".cnc", ".ngc", ".iso"})
        EXPECT_TRUE(id::import_any(t.put(std::string("p") + e, "M3\nG1 X5\n")).summary().starts_with("Program G-code"));
    const auto lcc = id::import_any(t.put("d.Lcc", "N1000 M04\nG1 X5\n"));
    EXPECT_EQ(lcc.summary(), "Program cięcia lasera: wczytano 1 obiektów (linia×1)");
    EXPECT_TRUE(std::holds_alternative<vm::readers::SimpleReport>(lcc.report));
    // The same bytes under another name go to the DXF reader, which refuses them.
    for (const char* name : {"notes.txt", "data.old/plik", "rysunek.Dxf"})
        EXPECT_THROW((void)id::import_any(t.put(name, plt)), vm::dxf::DxfError) << name;
}

// The first path lies in a folder that doesn't exist, so getting the same message for it shows
// that the refusal comes from the name, before any file access.
TEST(ImportDispatch, DwgFailsWithoutOpeningAnything) {
    const std::string want =
        "DWG nie jest obsługiwany – zapisz jako DXF.\n\n"
        "W programie, w którym zrobiono rysunek, użyj „Zapisz jako” → DXF i otwórz plik DXF.";
    for (const char* path : {"/no/such/folder/model.dwg", "model.DWG"}) {
        try {
            (void)id::import_any(path);
            // Reached only when nothing was thrown; without it a successful import would pass
            // unnoticed.
            ADD_FAILURE() << path;
        } catch (const vm::readers::ReaderError& e) {
            EXPECT_EQ(std::string(e.what()), want);
        }
    }
}

// No a.svg is written here: the message must come from the lack of a reader. This holds only while
// no reader for .svg is installed, so a test that installs one has to remove it again.
TEST(ImportDispatch, FormatsWithoutAReaderNameTheFormat) {
    for (const auto& [path, msg] : std::vector<std::pair<std::string, std::string>>{
             {"a.svg",
              "Wczytywanie plików SVG wymaga biblioteki Qt (moduł Qt Core z czytnikiem XML), której ta kopia "
              "programu nie załadowała. Zainstaluj program ponownie z pełnym pakietem."}}) {
        try {
            (void)id::import_any(path);
            ADD_FAILURE() << path;
        } catch (const vm::readers::ReaderError& e) {
            EXPECT_EQ(std::string(e.what()), msg);
        }
    }
}

// An installed reader answers for its extension, in any case of letters, and
// only for it; removing it brings back the built-in choice.
TEST(ImportDispatch, InstalledReaderAnswersForItsExtension) {
    // Static, so the reader below can use it without a capture and it outlives the test's scope.
    static std::string seen;
    id::install_reader(".svg", [](const std::string& path) {
        seen = path;
        vm::readers::SimpleReport rep;
        rep.fmt = "TEST";
        return id::Imported{vm::readers::new_document(path), rep};
    });
    // The file need not exist, because the reader makes an empty document. The extension is
    // matched in lower case, while the reader gets the path with its letters unchanged.
    EXPECT_EQ(id::import_any("a/Logo.SVG").summary(), "TEST: wczytano 0 obiektów");
    EXPECT_EQ(seen, "a/Logo.SVG");
    EXPECT_THROW((void)id::import_any("a.PDF"), vm::readers::ReaderError);
    // The installed reader stays after the test unless removed, and would then answer in
    // FormatsWithoutAReaderNameTheFormat. The checks before this are EXPECTs, so a failed one
    // doesn't skip the removal.
    id::install_reader(".svg", nullptr);
    EXPECT_THROW((void)id::import_any("b.svg"), vm::readers::ReaderError);
    // Still the earlier path: the removed reader was not called for b.svg.
    EXPECT_EQ(seen, "a/Logo.SVG");
}

}  // namespace
