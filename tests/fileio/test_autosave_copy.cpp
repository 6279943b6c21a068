// An autosave copy gives the drawing back as the tab had it: its
// description carries the dimension scale and whether it is automatic,
// which the DXF read as a file from elsewhere would lose or turn into a
// picked scale; the style and its precision come with the DXF. A
// description without them restores as the file reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/document.h"
#include "core/services/backup.h"
#include "fileio/backup_dxf.h"
#include "fileio/dxf_export_support.h"
#include "fileio/dxf_reader.h"
#include "support/data_folder.h"

namespace vm {
namespace {

using test::dim;

// The copy's description as the recovery finds it.
backup::Entry copied(const std::string& session) {
    for (const auto& [id, entries] : backup::sessions_with_files())
        if (id == session && !entries.empty()) return entries.front();
    return nullptr;
}

// A drawing of a few lines, with one dimension when asked.
std::unique_ptr<Document> drawing(bool with_dimension) {
    auto d = std::make_unique<Document>();
    for (int i = 0; i < 3; ++i) d->add(std::make_shared<Line>(Pt{0.0, 10.0 * i}, Pt{400.0, 10.0 * i}));
    if (with_dimension) dim(*d, DimKind::Linear, Pt{0, 0}, Pt{400, 0}, Pt{200, -30});
    return d;
}

TEST(AutosaveCopy, TheTabsScaleAndPrecisionComeBack) {
    const test::ScopedDataFolder data;
    struct Case {
        const char* what;
        bool dimension;
        double dimscale;
        bool automatic;
        int decimals;
        double read_dimscale;  // as the file alone reads
        bool read_picked;      // the file alone makes its scale a picked one
    };
    const Case cases[] = {
        {"picked, no dimensions", false, 10.0, false, 3, 1.0, false},
        {"automatic, no dimensions", false, 5.0, true, 1, 1.0, false},
        {"automatic, with a dimension", true, 2.0, true, 2, 2.0, true},
        {"picked, with a dimension", true, 20.0, false, 0, 20.0, true},
        {"picked 1:1, with a dimension", true, 1.0, false, 4, 1.0, false},
    };
    int n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string session = "20200101_000000_" + std::to_string(n++);
        auto d = drawing(c.dimension);
        d->dim_style->decimals = c.decimals;
        d->dimscale_auto = c.automatic;
        d->set_dimscale(c.dimscale, false);
        backup::write_autosave(session, 1, *d, nlohmann::ordered_json{{"title", "plan.dxf"}});
        const backup::Entry e = copied(session);
        ASSERT_TRUE(e.is_object());
        EXPECT_EQ(e["dimscale"], c.dimscale);
        EXPECT_EQ(e["dimscale_auto"], c.automatic);

        // The file alone reads by the rule for any file: a later open of a
        // saved drawing stays so.
        dxf_reader::Imported r = dxf_reader::import_dxf(backup::entry_text(e, "_dxf"));
        EXPECT_EQ(r.doc->dimscale, c.read_dimscale);
        EXPECT_EQ(r.doc->dimscale_from_file, c.read_picked);

        ASSERT_TRUE(backup::restore_settings(e, *r.doc));
        Document tab;
        tab.replace_contents(*r.doc);
        EXPECT_EQ(tab.dimscale, c.dimscale);
        EXPECT_EQ(tab.dimscale_auto, c.automatic);
        EXPECT_EQ(tab.dim_style->decimals, c.decimals);
        EXPECT_EQ(tab.dim_style->to_dict(), d->dim_style->to_dict());
        for (const auto& ent : tab.entities) {
            if (ent->kind() == Kind::Dimension) {
                EXPECT_EQ(static_cast<const Dimension&>(*ent).k, c.dimscale);
            }
        }
        backup::remove_session(session);
    }
}

// A description written before the settings were carried, damaged, or
// edited by hand to values no drawing has: the drawing stays as read.
TEST(AutosaveCopy, ADescriptionWithoutTheSettingsLeavesTheDrawingAsRead) {
    const std::vector<nlohmann::ordered_json> entries{
        {{"title", "plan.dxf"}},
        {{"dimscale", 10.0}},
        {{"dimscale_auto", false}},
        {{"dimscale", "10"}, {"dimscale_auto", false}},
        {{"dimscale", 10.0}, {"dimscale_auto", "nie"}},
        {{"dimscale", 0.0}, {"dimscale_auto", false}},
        {{"dimscale", -10.0}, {"dimscale_auto", false}},
        {{"dimscale", nullptr}, {"dimscale_auto", false}},
        nlohmann::ordered_json::array({10.0, false}),
        nullptr,
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.dump());
        auto d = drawing(true);
        d->set_dimscale(2.0, false);
        d->dimscale_from_file = true;
        EXPECT_FALSE(backup::restore_settings(e, *d));
        EXPECT_EQ(d->dimscale, 2.0);
        EXPECT_TRUE(d->dimscale_from_file);
        Document tab;
        tab.replace_contents(*d);
        EXPECT_FALSE(tab.dimscale_auto);  // as a file that brought its scale
    }
}

}  // namespace
}  // namespace vm
