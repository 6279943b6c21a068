// The shortcuts window's table and rules, without widgets: how keys read
// under each command scheme, which rows a search or a section shows, the
// counts, and the window's size on a screen.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/geom/utf8.h"
#include "gui/mainwindow/help_table.h"

namespace vm::help {
namespace {

using command_table::Scheme;

TEST(HelpTable, SeventeenSectionsOf169RowsWithTheirCounts) {
    const std::pair<std::string_view, std::size_t> expected[] = {
        {"Mysz", 11},
        {"Klawisze", 22},
        {"Pliki i zakładki", 14},
        {"Rysowanie", 24},
        {"Wpisywanie punktów", 6},
        {"Edycja", 23},
        {"Wymiary", 14},
        {"Wymiary przy figurze (F12)", 6},
        {"Śledzenie punktów (F11)", 4},
        {"Tekst i tekst laserowy", 4},
        {"Detale", 6},
        {"Biblioteka części", 4},
        {"Obraz podkładowy", 5},
        {"Kalkulator", 6},
        {"Konsola poleceń", 10},
        {"Panel boczny i układ okna", 6},
        {"Aktualizacje i pomoc", 4},
    };
    ASSERT_EQ(HELP.size(), std::size(expected));
    std::size_t total = 0;
    for (std::size_t i = 0; i < HELP.size(); ++i) {
        EXPECT_EQ(HELP[i].title, expected[i].first);
        EXPECT_EQ(HELP[i].rows.size(), expected[i].second) << HELP[i].title;
        total += HELP[i].rows.size();
        for (const Row& r : HELP[i].rows) {
            EXPECT_FALSE(r.key.empty());
            EXPECT_FALSE(r.desc.empty()) << r.key;
        }
    }
    EXPECT_EQ(total, 169u);
    EXPECT_EQ(section_entry(HELP[0]), "Mysz  (11)");
}

TEST(HelpTable, KeysReadAsStoredUnderPlAndAsCadLabelsUnderCad) {
    const std::pair<std::string_view, std::string_view> cad[] = {
        {"PR", "REC"},
        {"O", "C"},
        {"OB", "RO · OB"},
        {"OD", "O · OD"},
        {"W (D)", "DLI"},
        {"WŁA (DCO)", "DCO · WŁA"},
        {"LA · CH", "LA · PR · WŁAŚCIWOŚCI"},
        {"O2 / O3", "O2 / O3"},
        {"Ctrl+E (czysty kontur)", "Ctrl+E (czysty kontur)"},  // no piece names a command: the remark stays
        {"Delete", "E"},
        {"E / Delete", "E / E"},
        {"PDF", "PLOT · PDF"},
        {"Wstaw", "I · BIB"},
        {"Esc", "Esc"},
        {"Ctrl+Z", "Ctrl+Z"},
        {"WST (D, DIMSTYLE)", "D · WST"},
    };
    for (const auto& [key, shown] : cad) {
        EXPECT_EQ(key_display(key, Scheme::Cad), shown) << key;
        EXPECT_EQ(key_display(key, Scheme::Pl), key) << key;
    }
    // Every stored key reads unchanged under "pl".
    for (const Section& s : HELP)
        for (const Row& r : s.rows) EXPECT_EQ(key_display(r.key, Scheme::Pl), r.key);
}

TEST(HelpTable, TheSchemeRowsTakeTheSchemesTexts) {
    for (const Scheme s : {Scheme::Pl, Scheme::Cad}) {
        const std::vector<DisplayRow> rows = all_rows(s);
        ASSERT_EQ(rows.size(), 169u);
        int seen = 0;
        for (const DisplayRow& r : rows) {
            if (r.section != "Konsola poleceń") continue;
            for (std::string_view key : {"Wpisz skrót + Enter", "Konflikt skrótów"})
                if (r.key == key_display(key, s)) {
                    EXPECT_EQ(r.desc, *scheme_desc(key, s));
                    ++seen;
                }
        }
        EXPECT_EQ(seen, 2);
    }
    EXPECT_NE(scheme_desc("Konflikt skrótów", Scheme::Pl), scheme_desc("Konflikt skrótów", Scheme::Cad));
    EXPECT_EQ(scheme_desc("PR", Scheme::Pl), std::nullopt);
}

struct FilterCase {
    Scheme scheme;
    std::string_view search, section;
    std::vector<std::string_view> keys;  // the rows shown, in order (none listed: only counted)
    std::size_t count;
    bool headers;
};

TEST(HelpTable, SearchesAndSectionsShowTheirRows) {
    const FilterCase cases[] = {
        {Scheme::Pl, "fasolka", "Wszystko", {"FS", "FŁ", "SCAL"}, 3, true},
        {Scheme::Pl, "  FASOLKA ", "Mysz", {"FS", "FŁ", "SCAL"}, 3, true},  // a section does not narrow a search
        {Scheme::Pl, "rec", "", {"Wpisz skrót + Enter"}, 1, false},
        {Scheme::Cad, "rec", "", {"REC", "Wpisz skrót + Enter", "Konflikt skrótów"}, 3, true},
        {Scheme::Pl, "qqqq", "", {}, 0, false},
        {Scheme::Pl, "", "Wszystko", {}, 169, true},
        {Scheme::Pl, "", "", {}, 169, true},
        {Scheme::Pl,
         "   ",
         "Kalkulator",
         {"KALK", "Działania", "ans", "Do polecenia", "=1242/3 w pasku poleceń", "Masa detalu"},
         6,
         false},
    };
    for (const FilterCase& c : cases) {
        const std::vector<DisplayRow> rows = filter_rows(all_rows(c.scheme), c.search, c.section);
        SCOPED_TRACE(std::string(c.search) + " / " + std::string(c.section));
        ASSERT_EQ(rows.size(), c.count);
        for (std::size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(rows[i].key, c.keys[i]);
        EXPECT_EQ(many_sections(rows), c.headers);
    }
    // Any case, Polish letters too: "OKRĄG" finds the circle rows; the
    // calculator's title finds its whole section and the rows that speak of it.
    EXPECT_GT(filter_rows(all_rows(Scheme::Pl), "OKRĄG", "").size(), 5u);
    EXPECT_GE(filter_rows(all_rows(Scheme::Pl), "kalkulator", "").size(), 6u);
    EXPECT_TRUE(filter_rows(all_rows(Scheme::Pl), "qqqq", "").empty());
    // The fasolka rows lie in two sections.
    const auto fas = filter_rows(all_rows(Scheme::Pl), "fasolka", "");
    EXPECT_EQ(fas[0].section, "Rysowanie");
    EXPECT_EQ(fas[2].section, "Edycja");
    // "Wszystko" shows every section once, in order: 17 header rows.
    std::vector<std::string_view> heads;
    for (const DisplayRow& r : filter_rows(all_rows(Scheme::Pl), "", ALL))
        if (heads.empty() || heads.back() != r.section) heads.push_back(r.section);
    EXPECT_EQ(heads.size(), 17u);
    EXPECT_EQ(std::set<std::string_view>(heads.begin(), heads.end()).size(), 17u);
}

TEST(HelpTable, CountLine) {
    EXPECT_EQ(count_text(3, true), "Znaleziono: 3");
    EXPECT_EQ(count_text(0, true), "Nic nie znaleziono — spróbuj innego słowa.");
    EXPECT_EQ(count_text(169, false), "Pozycji: 169");
}

TEST(HelpTable, TheWindowFitsTheAvailableArea) {
    const std::pair<std::optional<Rect>, Fit> cases[] = {
        {Rect{0, 0, 1280, 720}, Fit{Rect{120, 54, 1040, 612}, true}},
        {Rect{0, 0, 1920, 1040}, Fit{Rect{440, 140, 1040, 760}, true}},    // at most 1040 × 760
        {Rect{1920, 30, 1000, 700}, Fit{Rect{1995, 82, 850, 595}, true}},  // a second screen, a panel at the top
        {Rect{0, 0, 1366, 767}, Fit{Rect{163, 58, 1040, 651}, true}},      // whole parts, rounded down
        {std::nullopt, Fit{Rect{0, 0, 980, 680}, false}},                  // no screen: size only
    };
    for (const auto& [area, fit] : cases) {
        const Fit got = fit_to_area(area);
        EXPECT_EQ(got.rect, fit.rect) << got.rect.x << "," << got.rect.y << " " << got.rect.w << "×" << got.rect.h;
        EXPECT_EQ(got.moved, fit.moved);
    }
}

}  // namespace
}  // namespace vm::help
