// The five tool bars and the saved window layout through `vmprobe window`:
// the first start's arrangement with every group and its face, the
// position entries ("U góry", "Po lewej" with "Zmień" hidden or beside),
// the lock of all five bars, and the layout written at the close and read
// at the next start (panel width clamped into 240…700).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/data_folder.h"
#include "support/settings_store.h"
#include "support/ui_probe.h"

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// A bar's items as "group:face", a plain action's name, "|".
std::vector<std::string> items(const json& bar) {
    std::vector<std::string> out;
    for (const json& i : bar["items"]) {
        if (i.is_string())
            out.push_back(i);
        else
            out.push_back(i["group"].get<std::string>() + ":" + i["face"].get<std::string>());
    }
    return out;
}

const json& bar(const json& rec, const std::string& title) {
    for (const json& b : rec["dump"]["bars"])
        if (b["title"] == title) return b;
    static const json none;
    ADD_FAILURE() << "no bar " << title;
    return none;
}

// "title area line orientation" of every bar, in the window's order.
std::vector<std::string> places(const json& rec) {
    std::vector<std::string> out;
    for (const json& b : rec["dump"]["bars"]) {
        std::string line = b["line"].is_null() ? "-" : std::to_string(b["line"].get<int>());
        out.push_back(b["title"].get<std::string>() + " " + b["area"].get<std::string>() + " " + line + " " +
                      b["orientation"].get<std::string>() + (b["shown"] == true ? "" : " hidden"));
    }
    return out;
}

std::vector<bool> movable(const json& rec) {
    std::vector<bool> out;
    for (const json& b : rec["dump"]["bars"]) out.push_back(b["movable"]);
    return out;
}

// The checked entries among the window's actions named in `names`.
std::vector<std::string> checked(const json& rec, const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const json& a : rec["dump"])
        if (a.value("checked", false) && std::find(names.begin(), names.end(), a.value("name", "")) != names.end())
            out.push_back(a["name"]);
    std::sort(out.begin(), out.end());
    return out;
}

const std::vector<std::string> POS = {"a_pos_left", "a_pos_right", "a_pos_top", "a_pos_bottom", "a_lock"};

}  // namespace

TEST(WindowToolbarsProbe, FirstStartGroupsPositionEntriesAndTheLock) {
    const auto r = vm::test::ui_records("window", "none",
                                        "dump toolbars\n"           // 1
                                        "dump actions\n"            // 2
                                        "action a_pos_top\n"        // 3
                                        "dump toolbars\n"           // 4
                                        "dump actions\n"            // 5
                                        "action a_show_tb_modify\n" // 6: "Zmień" hidden
                                        "action a_pos_left\n"       // 7
                                        "dump toolbars\n"           // 8
                                        "action a_show_tb_modify\n" // 9
                                        "action a_pos_top\n"        // 10
                                        "action a_pos_left\n"       // 11: beside a shown "Zmień"
                                        "dump toolbars\n"           // 12
                                        "action a_lock\n"           // 13
                                        "dump toolbars\n"           // 14
                                        "action a_lock\n"           // 15
                                        "dump toolbars\n");         // 16
    ASSERT_EQ(r.size(), 17u);

    // First start: "Plik", "Wymiary", "Detale" on one line at the top,
    // "Rysuj" and "Zmień" two columns at the left, "Rysuj" outermost.
    EXPECT_EQ(places(r[1]), (std::vector<std::string>{"Plik top 0 horizontal", "Rysuj left 0 vertical",
                                                      "Zmień left 1 vertical", "Wymiary top 0 horizontal",
                                                      "Detale top 0 horizontal"}));
    EXPECT_EQ(movable(r[1]), std::vector<bool>(5, true));
    EXPECT_EQ(checked(r[2], POS), std::vector<std::string>{"a_pos_left"});

    const std::map<std::string, std::vector<std::string>> want = {
        {"Plik",
         {"a_new", "a_open", "a_save", "a_pdf", "a_print", "a_exp_sel", "|", "a_undo", "a_redo", "|", "a_fit"}},
        {"Rysuj",
         {"Wskaż:a_select", "|", "Linia:f_line", "Polilinia:f_pline", "Wielobok:f_poly", "Prostokąt:f_rect",
          "Fasolka:f_slot", "Łuk:f_arc", "Okrąg:f_circ", "Elipsa:f_ell", "Punkt:f_point", "Kreskowanie:f_hatch",
          "Tekst:f_text"}},
        {"Zmień",
         {"Usuń:a_del", "Kopiuj:a_copy", "Lustro:f_mir", "Odsuń:f_off", "Szyk:f_arr", "|", "Przesuń:a_move",
          "Obróć:f_rot", "Skala:f_scl", "Rozciągnij:f_str", "|", "Utnij:f_trim", "Wydłuż:f_ext",
          "Przerwij:f_break", "Połącz:a_join", "|", "Fazuj:f_cha", "Zaokrąglij:f_fil", "|", "Rozbij:a_explode"}},
        {"Wymiary",
         {"Wymiar liniowy:a_dlin", "Wymiar wyrównany:a_dali", "Wymiar łańcuchowy:a_dco", "Wymiar od bazy:a_dba",
          "Promień:a_drad", "Średnica:a_ddia", "Wymiar kątowy:a_dang", "|", "Odnośnik:a_dlead",
          "Oś otworu:f_cmark", "Oś między liniami:f_cline"}},
        {"Detale",
         {"Wykryj detale:a_detect", "Rozłóż detale:a_layout", "Wymiaruj automatycznie:a_dimpart",
          "Utwórz detal:a_newpart", "Zaznacz identyczne:a_same", "|", "Sprawdź kontury:a_check",
          "Wypełnij kontury:a_fill", "Scal kontury:a_merge", "Usuń duplikaty:a_overkill"}},
    };
    const std::map<std::string, std::string> names = {
        {"Plik", "tb_file"}, {"Rysuj", "tb_draw"}, {"Zmień", "tb_modify"}, {"Wymiary", "tb_dims"},
        {"Detale", "tb_parts"}};
    for (const auto& [title, list] : want) {
        const json& b = bar(r[1], title);
        EXPECT_EQ(items(b), list) << title;
        EXPECT_EQ(b["name"], names.at(title));
        EXPECT_EQ(b["toggle"], "Pasek „" + title + "”");
    }
    // A group with a list says so in its tooltip; a single tool does not.
    for (const json& i : bar(r[1], "Rysuj")["items"]) {
        if (!i.is_object()) continue;
        const std::string tip = i["tip"];
        const bool list = tip.find(i["group"].get<std::string>() + ": kliknij trójkącik lub PPM") != std::string::npos;
        const bool many = i["group"] != "Wskaż" && i["group"] != "Polilinia" && i["group"] != "Elipsa" &&
                          i["group"] != "Kreskowanie";
        EXPECT_EQ(list, many) << tip;
    }

    // "U góry": "Rysuj" on the top line after "Detale", the entry checked.
    EXPECT_EQ(places(r[4]), (std::vector<std::string>{"Plik top 0 horizontal", "Rysuj top 0 horizontal",
                                                      "Zmień left 0 vertical", "Wymiary top 0 horizontal",
                                                      "Detale top 0 horizontal"}));
    EXPECT_GT(bar(r[4], "Rysuj")["items"].size(), 0u);
    EXPECT_EQ(checked(r[5], POS), std::vector<std::string>{"a_pos_top"});

    // "Po lewej" while "Zmień" is hidden: appended at the left.
    EXPECT_EQ(places(r[8]), (std::vector<std::string>{"Plik top 0 horizontal", "Rysuj left 0 vertical",
                                                      "Zmień left - vertical hidden", "Wymiary top 0 horizontal",
                                                      "Detale top 0 horizontal"}));
    // "Po lewej" beside a shown "Zmień": "Rysuj" the outer column.
    EXPECT_EQ(places(r[12]), places(r[1]));

    // The lock fixes all five bars, "Plik" too; unlocked, all move again.
    EXPECT_EQ(movable(r[14]), std::vector<bool>(5, false));
    EXPECT_EQ(movable(r[16]), std::vector<bool>(5, true));
}

TEST(WindowToolbarsProbe, TheCloseSavesTheLayoutAndTheNextStartRestoresIt) {
    vm::test::TempFolder tmp;
    const fs::path data = tmp.path() / "run";
    const std::string keep = "--data " + data.string();
    const fs::path conf = data / "config" / "Halvern" / "Ostranvelde.conf";

    // A stored panel width of 100 is written back as 240.
    vm::test::ui_records("window", "none", "action a_pos_top\naction a_lock\nclose\n",
                         keep + " --set panel_width=100");
    EXPECT_EQ(vm::test::stored_setting(conf, "panel_width"), "240");
    EXPECT_EQ(vm::test::stored_setting(conf, "tools_locked"), "true");
    EXPECT_EQ(vm::test::stored_setting(conf, "panel_key"), "props");
    EXPECT_TRUE(vm::test::stored_setting(conf, "win_geometry"));
    EXPECT_TRUE(vm::test::stored_setting(conf, "win_state"));

    // The next start: "Rysuj" at the top, every bar fixed, the entries checked.
    const auto r = vm::test::ui_records("window", "none", "dump toolbars\ndump actions\nclose\n", keep);
    ASSERT_GE(r.size(), 3u);
    EXPECT_EQ(bar(r[1], "Rysuj")["area"], "top");
    EXPECT_EQ(bar(r[1], "Zmień")["area"], "left");
    EXPECT_EQ(movable(r[1]), std::vector<bool>(5, false));
    EXPECT_EQ(checked(r[2], POS), (std::vector<std::string>{"a_lock", "a_pos_top"}));

    // 900 comes back as 700.
    const fs::path other = tmp.path() / "wide";
    vm::test::ui_records("window", "none", "close\n", "--data " + other.string() + " --set panel_width=900");
    EXPECT_EQ(vm::test::stored_setting(other / "config" / "Halvern" / "Ostranvelde.conf", "panel_width"), "700");
}
