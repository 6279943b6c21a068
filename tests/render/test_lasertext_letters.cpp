// Laser texts built from letters made once and reused must equal laser
// texts whose every letter is made afresh, entity by entity, with the
// system's fonts: every family the font tests use (the default, Arial, a
// name the system substitutes, the symbol family), every style, several
// heights, Polish letters, blanks, line breaks, kerned pairs, letters that
// touch (italics), a tab, a letter no font has, bridges in every direction
// and the outline bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/entities.h"
#include "core/model/lasertext.h"
#include "core/model/lasertext_letters.h"
#include "render/fonts.h"

using namespace vm;
namespace lt = vm::lasertext;

namespace {

using TextPtr = std::shared_ptr<LaserText>;

std::vector<TextPtr> table() {
    struct Style {
        const char* font;
        bool bold;
        bool italic;
    };
    const Style styles[] = {{"", true, false},
                            {"Arial", false, false},
                            {"Arial", false, true},
                            {"DejaVu Sans", true, true},
                            {"No Such Family Xq", false, false}};
    const char* texts[] = {"Zażółć gęślą jaźń 8B", "AVATAR Wa To Ty yy", "ff fi ffl Ąż Ąż",
                           "O8\n\nB  o  \n   Q",   "Tab\tstop 8",        "Ø@& ✓ \U0010FFFD x"};
    const double heights[] = {20, 3.5, 137.25};
    std::vector<TextPtr> out;
    int n = 0;
    for (const Style& s : styles) {
        for (const char* text : texts) {
            for (double h : heights) {
                auto p = make<LaserText>();  // the entity's defaults, then one setting of each kind per case
                LaserText& t = *p;
                t.text = text;
                t.font = s.font;
                t.bold = s.bold;
                t.italic = s.italic;
                t.height = h;
                t.pos = {12.5 * n, -7.25 * n};
                t.rotation = 15.0 * (n % 7);
                t.mode = n % 3 == 2 ? LaserMode::Outline : LaserMode::Stencil;
                t.bridge_dir = n % 3 == 0 ? BridgeDir::Vertical : n % 3 == 1 ? BridgeDir::Auto : BridgeDir::Horizontal;
                t.bridges = 1 + n % 2;
                t.halign = n % 4 == 1 ? HAlign::Center : n % 4 == 3 ? HAlign::Right : HAlign::Left;
                t.valign = n % 5 == 2 ? VAlign::Middle : VAlign::Baseline;
                if (n % 6 == 5) t.spacing = 12.5;
                if (t.mode == LaserMode::Outline && n % 2 == 0) t.bar = h / 10;
                out.push_back(p);
                ++n;
            }
        }
    }
    return out;
}

// Everything the entity hands on: its cut polylines (every vertex and
// bulge, in order) and the islands no bridge reached.
std::string dump(const TextPtr& p) {
    const LaserText& t = *p;
    nlohmann::ordered_json j;
    j["islands_left"] = t.islands_left();
    auto& parts = j["polylines"] = nlohmann::ordered_json::array();
    for (const auto& pl : t.explode()) parts.push_back(pl->state_json());
    return j.dump();
}

// A copy of the text's state, which has no contours yet.
TextPtr fresh(const TextPtr& t) { return std::static_pointer_cast<LaserText>(t->state()); }

struct Caching {
    explicit Caching(bool on) { lt::letters::set_caching(on); }
    ~Caching() { lt::letters::set_caching(true); }
};

}  // namespace

TEST(LaserTextLetters, ReusedLettersGiveTheSameEntitiesAsFreshOnes) {
    const std::vector<TextPtr> texts = table();
    std::vector<std::string> expected;
    {
        const Caching off(false);
        for (const TextPtr& t : texts) {
            lt::clear_memo();
            expected.push_back(dump(fresh(t)));
        }
    }
    lt::clear_memo();
    // Cached: every text after all the others have filled the caches with
    // their letters, then again at other alignments (new placements of
    // letters already made), with the memo dropped in between.
    for (const TextPtr& t : texts) (void)fresh(t)->contours();
    for (int round = 0; round < 2; ++round) {
        int nonempty = 0;
        for (std::size_t i = texts.size(); i-- > 0;) {
            const TextPtr t = fresh(texts[i]);
            const std::string got = dump(t);
            EXPECT_EQ(got, expected[i]) << i << " " << texts[i]->text << " " << texts[i]->font;
            if (!t->contours().empty()) ++nonempty;
        }
        EXPECT_EQ(nonempty, static_cast<int>(texts.size()));  // no case falls back to its box
        lt::clear_memo();
        for (const TextPtr& t : texts) (void)fresh(t)->contours();  // letters again, memo warm
        lt::clear_memo();
        for (const TextPtr& t : texts) (void)fresh(t)->contours();
    }
    // Other placements of the same letters: built fresh and reused agree.
    for (std::size_t i = 0; i < texts.size(); i += 7) {
        const TextPtr moved = fresh(texts[i]);
        moved->halign = HAlign::Right;
        moved->valign = VAlign::Top;
        moved->spacing = 30;
        const std::string reused = dump(fresh(moved));
        const Caching off(false);
        lt::clear_memo();
        EXPECT_EQ(dump(fresh(moved)), reused) << i;
    }
}
