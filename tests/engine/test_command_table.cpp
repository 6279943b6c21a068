// The command table: its counts and the absence of collisions, both alias
// schemes, lookups, key labels, suggestions and the typed-command history.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/command_table.h"

using namespace vm;
namespace ct = vm::command_table;
using V = std::vector<std::string>;

namespace {

// Every test starts and ends in the default scheme (the scheme is
// process-wide).
class CommandTable : public ::testing::Test {
protected:
    void SetUp() override { ct::set_scheme(ct::Scheme::Pl); }
    void TearDown() override { ct::set_scheme(ct::Scheme::Pl); }
};

TEST_F(CommandTable, CountsAndNoCollisions) {
    const auto& cmds = ct::commands();
    ASSERT_EQ(cmds.size(), 88u);
    EXPECT_EQ(cmds.front().id, "draw:point");
    EXPECT_EQ(cmds.back().id, "app:help");
    std::size_t aliases = 0, cad = 0;
    std::set<std::string> ids, norms;
    for (const auto& c : cmds) {
        EXPECT_TRUE(ids.insert(std::string(c.id)).second) << c.id;
        EXPECT_FALSE(c.aliases.empty()) << c.id;
        EXPECT_FALSE(c.name.empty() || c.desc.empty()) << c.id;
        aliases += c.aliases.size();
        for (const std::string& a : c.aliases) {
            EXPECT_TRUE(norms.insert(ct::norm(a)).second) << a;
            EXPECT_EQ(ct::lookup(a, ct::Scheme::Pl), std::string(c.id)) << a;
        }
        if (!c.cad_primary.empty()) {
            ++cad;
            // A cad primary is one of the command's aliases or one the cad
            // scheme gives it.
            bool own = false;
            for (const std::string& a : c.aliases) own = own || a == c.cad_primary;
            for (const auto& o : ct::cad_overrides()) own = own || (o.alias == c.cad_primary && o.target == c.id);
            EXPECT_TRUE(own) << c.id;
        }
    }
    EXPECT_EQ(aliases, 333u);
    EXPECT_EQ(cad, 70u);
    EXPECT_EQ(norms.size(), 333u);

    const auto& planned = ct::planned_commands();
    ASSERT_EQ(planned.size(), 9u);
    std::size_t planned_aliases = 0;
    for (const auto& p : planned) {
        planned_aliases += p.aliases.size();
        for (const std::string& a : p.aliases) {
            EXPECT_FALSE(norms.count(ct::norm(a))) << a;
            EXPECT_FALSE(ct::lookup(a, ct::Scheme::Pl)) << a;
            EXPECT_FALSE(ct::lookup(a, ct::Scheme::Cad)) << a;
        }
    }
    EXPECT_EQ(planned_aliases, 19u);
    EXPECT_EQ(ct::cad_overrides().size(), 4u);
    ASSERT_EQ(ct::cad_planned().size(), 1u);
    for (const auto& o : ct::cad_overrides()) EXPECT_TRUE(ct::find(o.target)) << o.target;
    EXPECT_EQ(ct::find("app:calc")->name, "Kalkulator");
    EXPECT_EQ(ct::find("nothing"), nullptr);
}

TEST_F(CommandTable, Norm) {
    const std::pair<const char*, const char*> cases[] = {
        {"przesuń", "PRZESUN"}, {" łuk ", "LUK"}, {"ŁUK", "LUK"},   {"ąćęłńóśźż", "ACELNOSZZ"},
        {"O2Ø", "O2Ø"},         {"o2ø", "O2Ø"},   {"?", "?"},       {"Straße", "STRASSE"},
        {"e\u0301", "E"},       {"", ""},         {"  ", ""},       {"ÀÉÎÕÜ", "AEIOU"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(ct::norm(in), want) << in;
}

TEST_F(CommandTable, Lookup) {
    struct Case {
        const char* text;
        ct::Scheme s;
        const char* want;  // null: names nothing
    };
    using S = ct::Scheme;
    const Case cases[] = {
        {"O", S::Pl, "draw:circle"},     {"O", S::Cad, "offset"},        {"o", S::Cad, "offset"},
        {"P", S::Pl, "move"},            {"P", S::Cad, nullptr},         {"PR", S::Pl, "draw:rect"},
        {"PR", S::Cad, "app:props"},     {"W", S::Pl, "dim:linear"},     {"W", S::Cad, "app:export"},
        {"R", S::Pl, "redo"},            {"R", S::Cad, "redraw"},        {"przesuń", S::Pl, "move"},
        {"PRZESUN", S::Pl, "move"},      {"Przesun", S::Cad, "move"},    {"luk", S::Pl, "draw:arc3p"},
        {"o2ø", S::Pl, "draw:circle2pd"}, {"2p", S::Pl, "draw:circle2p"}, {" l ", S::Pl, "draw:line"},
        {"?", S::Pl, "app:help"},        {"", S::Pl, nullptr},           {"   ", S::Cad, nullptr},
        {"PAN", S::Pl, nullptr},         {"XYZ", S::Pl, nullptr},        {"OD", S::Cad, "offset"},
        {"rec", S::Cad, "draw:rect"},    {"odśwież", S::Cad, "redraw"},  {"REDO", S::Cad, "redo"},
    };
    for (const Case& c : cases) {
        const auto got = ct::lookup(c.text, c.s);
        EXPECT_EQ(got.value_or("<none>"), c.want ? c.want : "<none>") << c.text << " " << ct::scheme_name(c.s);
    }
    // An explicit scheme wins over the current one.
    ct::set_scheme("cad");
    EXPECT_EQ(ct::lookup("PR", ct::Scheme::Pl), "draw:rect");
    EXPECT_EQ(ct::lookup("PR"), "app:props");
}

TEST_F(CommandTable, Planned) {
    EXPECT_EQ(ct::planned("P"), std::nullopt);
    EXPECT_EQ(ct::planned("pan"), "PRZESUŃ WIDOK (PAN)");
    EXPECT_EQ(ct::planned(" painter "), "DOPASUJ WŁAŚCIWOŚCI (MATCHPROP)");
    EXPECT_EQ(ct::planned("dimordinate"), "WYMIAR WSPÓŁRZĘDNOŚCIOWY (DIMORDINATE)");
    EXPECT_EQ(ct::planned(""), std::nullopt);
    EXPECT_EQ(ct::planned("L"), std::nullopt);
    ct::set_scheme("CAD");
    EXPECT_EQ(ct::planned("p"), "PRZESUŃ WIDOK (PAN)");
    EXPECT_EQ(ct::planned("pan"), "PRZESUŃ WIDOK (PAN)");
}

TEST_F(CommandTable, EffectiveAliases) {
    using S = ct::Scheme;
    EXPECT_EQ(ct::aliases_of("draw:circle", S::Cad), (V{"C", "OKRĄG", "CIRCLE"}));
    EXPECT_EQ(ct::aliases_of("move", S::Cad), (V{"M", "PRZESUŃ", "MOVE"}));
    EXPECT_EQ(ct::aliases_of("offset", S::Cad), (V{"O", "OD", "ODSUŃ", "OF", "OFFSET"}));
    EXPECT_EQ(ct::aliases_of("redraw", S::Cad), (V{"R", "RE", "REGEN", "REDRAW", "ODŚWIEŻ"}));
    EXPECT_EQ(ct::aliases_of("draw:rect", S::Cad), (V{"REC", "PROSTOKĄT", "RECTANG", "RECTANGLE"}));
    EXPECT_EQ(ct::aliases_of("draw:circle2p", S::Cad), (V{"O2", "2P"}));
    EXPECT_EQ(ct::aliases_of("app:props", S::Cad), (V{"PR", "WŁAŚCIWOŚCI", "CH", "MO", "PROPS", "PROPERTIES"}));
    EXPECT_EQ(ct::aliases_of("dim:linear", S::Cad), (V{"DLI", "WL", "DIMLINEAR", "DIM"}));
    EXPECT_EQ(ct::aliases_of("draw:rect", S::Pl), (V{"PR", "PROSTOKĄT", "REC", "RECTANG", "RECTANGLE"}));
    EXPECT_EQ(ct::aliases_of("nothing", S::Pl), V{});
    EXPECT_EQ(ct::primary("nothing"), "nothing");
    EXPECT_EQ(ct::primary("draw:rect"), "PR");
    EXPECT_EQ(ct::primary("draw:rect", S::Cad), "REC");
    // Every command keeps at least one alias in either scheme, and every
    // alias of the cad list names its command there.
    for (const auto& c : ct::commands())
        for (const std::string& a : ct::aliases_of(c.id, S::Cad)) EXPECT_EQ(ct::lookup(a, S::Cad), std::string(c.id)) << a;
}

TEST_F(CommandTable, SchemeSwitchRewritesTheSharedMap) {
    const auto& m = ct::cmd_alias();  // held across switches
    ASSERT_EQ(m.size(), 88u);
    EXPECT_EQ(m.at("draw:rect"), "PR");
    EXPECT_EQ(m.at("offset"), "OD");
    for (const char* name : {"cad", "CAD", " Cad "}) {
        ct::set_scheme(name);
        EXPECT_EQ(ct::scheme(), ct::Scheme::Cad) << name;
        EXPECT_EQ(m.at("draw:rect"), "REC");
        EXPECT_EQ(m.at("offset"), "O");
        EXPECT_EQ(m.at("draw:circle2p"), "O2");
        ct::set_scheme("anything");
        EXPECT_EQ(ct::scheme(), ct::Scheme::Pl);
        EXPECT_EQ(m.at("draw:rect"), "PR");
        EXPECT_EQ(m.at("offset"), "OD");
    }
    EXPECT_EQ(ct::scheme_name(ct::Scheme::Cad), "cad");
    EXPECT_EQ(ct::scheme_name(ct::Scheme::Pl), "pl");
}

TEST_F(CommandTable, KeyLabels) {
    using S = ct::Scheme;
    const std::tuple<const char*, S, const char*> cases[] = {
        {"draw:line", S::Cad, "L"},         {"rotate", S::Pl, "OB"},     {"rotate", S::Cad, "RO · OB"},
        {"offset", S::Cad, "O · OD"},       {"draw:circle", S::Cad, "C"}, {"redo", S::Cad, "REDO"},
        {"draw:circle2p", S::Cad, "O2"},    {"app:props", S::Cad, "PR · WŁAŚCIWOŚCI"},
        {"nothing", S::Cad, "nothing"},     {"draw:rect", S::Pl, "PR"},  {"move", S::Cad, "M"},
    };
    for (const auto& [cmd, s, want] : cases) EXPECT_EQ(ct::key_label(cmd, s), want) << cmd;
}

V aliases(const std::vector<ct::Suggestion>& rows) {
    V out;
    for (const auto& r : rows) out.push_back(r.alias);
    return out;
}

TEST_F(CommandTable, Suggestions) {
    EXPECT_EQ(aliases(ct::suggestions("o")), (V{"O", "O2", "O3", "OO", "OB", "OD", "OS", "O2D"}));
    const auto pr = ct::suggestions("pr");
    EXPECT_EQ(aliases(pr), (V{"PR", "PRINT", "PROPS", "PRZESUŃ", "PREVIEW", "PRZERWIJ", "WP", "PP"}));
    ASSERT_EQ(pr.size(), 8u);
    EXPECT_EQ(pr[0].cmd, "draw:rect");
    EXPECT_EQ(pr[0].other, (V{"PROSTOKĄT", "REC", "RECTANG", "RECTANGLE"}));
    EXPECT_EQ(pr[6].cmd, "dim:radius");
    EXPECT_EQ(pr[6].name, "Promień");
    EXPECT_EQ(pr[7].cmd, "ul:move");
    EXPECT_EQ(pr[7].name, "Przesuń podkład");
    EXPECT_EQ(pr[7].desc, "punkt bazowy → nowe położenie");
    EXPECT_FALSE(pr[7].planned);

    const auto pa = ct::suggestions("pa");
    EXPECT_EQ(aliases(pa), (V{"PAN", "PAINTER"}));
    ASSERT_EQ(pa.size(), 2u);
    EXPECT_TRUE(pa[0].planned);
    EXPECT_EQ(pa[0].cmd, std::nullopt);
    EXPECT_EQ(pa[0].name, "PRZESUŃ WIDOK (PAN)");
    EXPECT_EQ(pa[0].desc, "jeszcze nie ma w programie");
    EXPECT_TRUE(pa[0].other.empty());
    EXPECT_EQ(pa[1].name, "DOPASUJ WŁAŚCIWOŚCI (MATCHPROP)");

    const auto help = ct::suggestions("?");
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].cmd, "app:help");
    EXPECT_EQ(help[0].other, (V{"POMOC", "HELP"}));
    for (const char* none : {"", "   ", "2p", "2", "-", "@1"}) EXPECT_TRUE(ct::suggestions(none).empty()) << none;
    EXPECT_EQ(aliases(ct::suggestions("o", 3)), (V{"O", "O2", "O3"}));
    // Diacritics and case do not matter; a typed ł finds Ł and L aliases.
    EXPECT_EQ(ct::suggestions("łuk").front().alias, "ŁUK");
    EXPECT_EQ(ct::suggestions("Luk").front().cmd, "draw:arc3p");
    // An exact planned alias ranks after exact real aliases and before prefixes.
    const auto b = ct::suggestions("b");
    ASSERT_GE(b.size(), 2u);
    EXPECT_EQ(b[0].alias, "B");
    EXPECT_TRUE(b[0].planned);
    EXPECT_FALSE(b[1].planned);
    // A part of a name (three characters or more).
    const auto ner = ct::suggestions("duplik");
    ASSERT_FALSE(ner.empty());
    EXPECT_EQ(ner[0].cmd, "overkill");

    ct::set_scheme("cad");
    const auto o = ct::suggestions("o");
    ASSERT_FALSE(o.empty());
    EXPECT_EQ(o[0].alias, "O");
    EXPECT_EQ(o[0].cmd, "offset");
    const auto p = ct::suggestions("p");
    EXPECT_EQ(aliases(p), (V{"P", "PO", "PL", "PK", "PP", "PR", "PI", "POL"}));
    EXPECT_TRUE(p[0].planned);
    EXPECT_EQ(p[0].name, "PRZESUŃ WIDOK (PAN)");
    EXPECT_EQ(p[5].cmd, "app:props");
    EXPECT_EQ(p[6].cmd, "draw:donut");
}

TEST(CommandHistory, StepsThroughEntries) {
    ct::History h({"a", "b", "c"});
    EXPECT_EQ(h.prev("x"), "c");
    EXPECT_EQ(h.prev("ignored"), "b");
    EXPECT_EQ(h.prev("ignored"), "a");
    EXPECT_EQ(h.prev("ignored"), "a");
    EXPECT_EQ(h.next(), "b");
    EXPECT_EQ(h.next(), "c");
    EXPECT_EQ(h.next(), "x");
    EXPECT_FALSE(h.navigating());
    EXPECT_EQ(h.next(), std::nullopt);

    EXPECT_EQ(h.prev("y"), "c");
    h.reset();
    EXPECT_EQ(h.prev("z"), "c");  // starts again from the newest
    EXPECT_EQ(h.next(), "z");

    ct::History empty;
    EXPECT_EQ(empty.prev("x"), std::nullopt);
    EXPECT_EQ(empty.next(), std::nullopt);
    EXPECT_EQ(empty.limit(), 100u);
}

TEST(CommandHistory, Add) {
    struct Case {
        V start;
        const char* add;
        V want;
    };
    const Case cases[] = {
        {{"a", "b", "c"}, "b", {"a", "c", "b"}},
        {{"a", "b", "c"}, "c", {"a", "b", "c"}},
        {{"a", "b", "c"}, "  d ", {"a", "b", "c", "d"}},
        {{"a", "b", "c"}, "   ", {"a", "b", "c"}},
        {{"a", "b", "c"}, "a", {"b", "c", "a"}},
        {{}, "x", {"x"}},
    };
    for (const Case& c : cases) {
        ct::History h(c.start);
        h.add(c.add);
        EXPECT_EQ(h.items(), c.want) << c.add;
    }
    ct::History full;
    for (int i = 0; i < 101; ++i) full.add("e" + std::to_string(i));
    ASSERT_EQ(full.items().size(), 100u);
    EXPECT_EQ(full.items().front(), "e1");
    EXPECT_EQ(full.items().back(), "e100");

    // Adding ends navigation.
    ct::History h({"a", "b"});
    h.prev("");
    h.add("c");
    EXPECT_FALSE(h.navigating());
    EXPECT_EQ(h.prev(""), "c");
}

TEST(CommandHistory, BuiltFromEarlierEntries) {
    EXPECT_EQ(ct::History({"a", "", "b"}).items(), (V{"a", "b"}));
    EXPECT_EQ(ct::History({"a", "  ", "b"}).items(), (V{"a", "b"}));
    // Kept as they were: neither trimmed nor de-duplicated.
    EXPECT_EQ(ct::History({" a", "a", "a"}).items(), (V{" a", "a", "a"}));
    EXPECT_EQ(ct::History({"a", "b", "c", "d"}, 2).items(), (V{"c", "d"}));
    EXPECT_EQ(ct::History({"a", "b", "c", "d"}, 2).limit(), 2u);
}

}  // namespace
