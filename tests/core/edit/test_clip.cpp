/*
 * Exercises the clipboard format in both directions: pack turns chosen entities of a Document into
 * JSON text, and unpack turns such text back into free-standing entities or throws a ClipError.
 * The later steps of a paste are checked on top of that: ensure_layers and apply_scale adapt the
 * target drawing, to_local moves copies by the clip's base point, and paste_remap with remap_links
 * redirects dimension links once the copies have ids in the target. Expected texts and messages
 * are compared exactly, so a change of wording, key order or number format shows up here. Entity
 * ids in a fresh Document start at 1, which the literal ids in the tests rely on.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "core/edit/clip.h"
#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/hatch.h"
#include "core/model/intake.h"
#include "support/paths.h"
#include "support/process.h"

using namespace vm;
using namespace vm::clip;

namespace {
// Turns the outcome of unpack into a string, so that accepted and refused texts can share one
// table of expectations. An exception of another type is not caught and fails the calling test,
// which keeps a stray parser error from passing as a refusal.
std::string clip_error(std::string_view text) {
    try {
        // The unpacked result is dropped because only the outcome matters to the callers.
        unpack(text);
    } catch (const ClipError& e) {
        return e.what();
    }
    return "<no error>";
}
// The general refusal. A clip of a newer version, out of range or too large has a message of its
// own, so comparing with this one also checks which refusal was chosen.
const char* kNoObjects = "W schowku nie ma obiektów Vellomar.";
}  // namespace

TEST(Clip, ExampleTextByteForByte) {
    Document doc;
    doc.add(make<Line>(Pt{0, 0}, Pt{10, 0}));
    // The literal fixes key order, the trailing ".0" of whole numbers and explicit nulls for an
    // unset colour and linetype. It also fixes the two shapes of a point: a plain list for the
    // base, an object with "__t" inside an entity's state.
    EXPECT_EQ(pack(doc, {1}),
              R"({"format":"Vellomar-clip","version":1,"base":[0.0,0.0],"layers":{"0":{"color":7,"linetype":"Continuous"}},"dim_layer":"WYMIARY","dimscale":1.0,"dimscale_auto":true,"ents":[{"cls":"Line","id":1,"st":{"layer":"0","color":null,"linetype":null,"p1":{"__t":[0.0,0.0]},"p2":{"__t":[10.0,0.0]}}}]})");
}

TEST(Clip, NothingToCopy) {
    Document doc;
    doc.add(make<Line>());
    // After the removal neither 1 nor 5 names an entity. Ids without an entity are passed over,
    // and a selection that comes to nothing has to throw rather than give a clip with no rows.
    doc.remove(1);
    try {
        pack(doc, {1, 5});
        FAIL();
    } catch (const ClipError& e) {
        EXPECT_STREQ(e.what(), "Nic do skopiowania — zaznacz obiekty (klik albo okno), potem Ctrl+C.");
    }
}

TEST(Clip, EveryClassRoundTrips) {
    // One entity of each kind with values away from the defaults, since a field left at its
    // default would compare equal even if it were lost on the way.
    Document doc;
    auto lt = make<LaserText>();
    lt->text = "Ø10 ąę";
    lt->mode = LaserMode::Outline;
    lt->bridges = 1;
    lt->bar = 2.5;
    lt->layer = "Grawer";
    lt->color = colors::from_rgb(200, 120, 40);
    doc.add(make<Line>(Pt{1, 2}, Pt{3, 4}));
    doc.add(make<PointEnt>(Pt{5, 5}));
    doc.add(make<Circle>(Pt{0, 0}, 3));
    doc.add(make<Arc>(Pt{0, 0}, 3, 10, 200));
    doc.add(make<Ellipse>(Pt{1, 1}, Pt{5, 0}, 0.3, 0.5, 2.5));
    doc.add(make<Polyline>(std::vector<Vertex>{{0, 0, 0.5}, {10, 0, 0}, {10, 10, -0.25}}, true));
    auto t = make<Text>();
    t->text = "A\nB";
    t->halign = HAlign::Right;
    doc.add(t);
    doc.add(lt);
    auto d = make<Dimension>(DimKind::Diameter);
    d->p1 = {0, 0};
    d->radius = 3;
    d->tol = TolKind::Dev;
    d->tol_up = 0.1;
    d->tol_low = -0.05;
    // The circle is the third entity added, so it has id 3. The link is written with the source's
    // id and must come back with the same number, as unpack does no remapping.
    d->assoc.set("circle", Binding{3, "circle"});
    doc.add(d);
    auto h = make<Hatch>(Paths{{{0, 0}, {20, 0}, {20, 10}}, {{2, 2}, {4, 2}, {4, 4}}}, "USER", 2.0, 30.0);
    // One pattern line has dashes, including a zero-length one, and the other has an empty list,
    // so both forms of the dash list go through the text.
    h->base = hatch::Pattern{{45.0, {1.5, -2}, {0, 3.175}, {5.0, -2.5, 0.0}}, {135.0, {0, 0}, {0, 3.175}, {}}};
    doc.add(h);
    const std::vector<int> ids = doc.entities.ids();
    const std::string text = pack(doc, ids);
    // Points inside a hatch's own pattern travel as tuples, loop points as lists.
    EXPECT_NE(text.find(R"("loops":[[[0.0,0.0],[20.0,0.0],[20.0,10.0]],)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("base":[[45.0,{"__t":[1.5,-2.0]},{"__t":[0.0,3.175]},[5.0,-2.5,0.0]],)"), std::string::npos)
        << text;
    const Unpacked u = unpack(text);
    // The loop below walks ids and u.ents by the same index, so differing sizes have to stop the
    // test here.
    ASSERT_EQ(u.ents.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const Entity* src = doc.entities.get(ids[i]);
        EXPECT_EQ(u.ents[i]->class_name(), src->class_name());
        // Comparing the whole state covers every field an entity writes, without a list here that
        // would need extending with each new field.
        EXPECT_EQ(u.ents[i]->state_json(), src->state_json()) << src->class_name();
        // An unpacked entity belongs to no drawing yet, hence -1. The id it had at the source is
        // kept beside it in u.ids, at the same index.
        EXPECT_EQ(u.ents[i]->id, -1);
        EXPECT_EQ(u.ids[i], ids[i]);
    }
    EXPECT_EQ(u.ents[7]->kind(), Kind::LaserText);  // not plain text
    auto* dim = static_cast<Dimension*>(u.ents[8].get());
    EXPECT_NE(dim->style, doc.dim_style);  // a default style until added to a drawing
    EXPECT_EQ(*dim->assoc.find("circle"), (Binding{3, "circle"}));
    EXPECT_TRUE(u.layers->contains("Grawer"));
    EXPECT_EQ(u.ents[9]->kind(), Kind::Hatch);

    // Pasted at the source into an empty drawing and copied again, the
    // selection gives the same text byte for byte.
    Document again;
    // The layers go in first so that the second pack finds "Grawer" with the colour and linetype
    // of the source and can describe it identically.
    ensure_layers(again, u);
    // Clones are added, so the entities in u stay free of any drawing. An empty drawing numbers
    // them 1 to 10 in order, the ids they had at the source, so the row ids and the dimension's
    // link to 3 match in the second text.
    for (const EntityPtr& e : u.ents) again.add(e->clone());
    EXPECT_EQ(pack(again, again.entities.ids()), text);
}

TEST(Clip, RefusesForeignAndMalformedTexts) {
    // Each text fails at a different place: not JSON, wrong top-level type, wrong format name, no
    // usable rows, or a field of the wrong type. One badly typed field refuses the entire clip
    // instead of being replaced by a default.
    const char* refused[] = {
        "not json",
        "[1,2]",
        R"({"format":"Other"})",
        R"({"format":"Vellomar-clip","ents":[{"cls":"Spline","st":{}}]})",
        R"({"format":"Vellomar-clip","ents":[]})",
        R"({"format":"Vellomar-clip"})",
        R"({"format":"Vellomar-clip","version":"one","ents":[{"cls":"Line"}]})",
        R"({"format":"Vellomar-clip","ents":{"cls":"Line"}})",
        R"({"format":"Vellomar-clip","ents":[5]})",
        R"({"format":"Vellomar-clip","ents":[{"cls":"Line","st":{"p1":"x"}}]})",
        R"({"format":"Vellomar-clip","ents":[{"cls":"Line","st":[1]}]})",
        R"({"format":"Vellomar-clip","ents":[{"cls":"Line","id":"seven"}]})",
        R"({"format":"Vellomar-clip","ents":[{"cls":"Line"}],"base":[1]})",
        R"({"format":"Vellomar-clip","ents":[{"cls":"Line"}],"layers":[1]})",
        R"({"format":"Vellomar-clip","ents":[{"cls":"Line"}],"dimscale":"x"})",
        R"({"format":"Vellomar-clip","ents":[{"cls":"Dimension","st":{"assoc":{"p1":[1]}}}]})",
    };
    for (const char* t : refused) EXPECT_EQ(clip_error(t), kNoObjects) << t;
    // The rows here are fine, and the version alone decides. It has a separate message because the
    // user can act on it.
    EXPECT_EQ(clip_error(R"({"format":"Vellomar-clip","version":2,"ents":[{"cls":"Line"}]})"),
              "Obiekty skopiowano w nowszej wersji Vellomar — zaktualizuj program.");
}

TEST(Clip, VersionAndRowIdsAreReadAsWholeNumbers) {
    const std::string newer = "Obiekty skopiowano w nowszej wersji Vellomar — zaktualizuj program.";
    // A fraction is dropped before the comparison, so 1.9 counts as 1 and is accepted while 2.5
    // counts as 2 and is too new. The largest unsigned 64-bit number must also count as newer;
    // narrowed to a signed type it would turn into -1 and be let through. A version that is not a
    // number is refused as foreign.
    const std::pair<const char*, std::string> versions[] = {
        {"1", "<no error>"},   {"1.9", "<no error>"}, {"-3", "<no error>"}, {"0", "<no error>"},
        {"2", newer},          {"2.0", newer},        {"2.5", newer},       {"18446744073709551615", newer},
        {"null", kNoObjects},  {"true", kNoObjects},  {"\"1\"", kNoObjects}, {"[1]", kNoObjects},
    };
    for (const auto& [v, want] : versions) {
        const std::string text = std::string(R"({"format":"Vellomar-clip","version":)") + v + R"(,"ents":[{"cls":"Line"}]})";
        EXPECT_EQ(clip_error(text), want) << text;
    }
    // 3.7 becomes 3. A negative id, or one beyond the range of int such as 3000000000, becomes -1,
    // the mark for a row without an id, and the entity itself is still accepted. Null is treated
    // the same way.
    const std::pair<const char*, int> ids[] = {
        {"7", 7}, {"3.7", 3}, {"0", 0}, {"-2", -1}, {"3000000000", -1}, {"1e300", -1}, {"null", -1},
    };
    for (const auto& [id, want] : ids) {
        const std::string text = std::string(R"({"format":"Vellomar-clip","ents":[{"cls":"Line","id":)") + id + "}]}";
        EXPECT_EQ(unpack(text).ids, (std::vector<int>{want})) << text;
    }
    // Unlike null, an id given as a string refuses the clip even though its text is a number.
    EXPECT_EQ(clip_error(R"({"format":"Vellomar-clip","ents":[{"cls":"Line","id":"7"}]})"), kNoObjects);
}

TEST(Clip, LenientWhereTheFormatAllows) {
    // The text has no version, base, layers or scale, carries an unknown state key, and ends with
    // a row of an unknown class. That row is skipped because a usable one stands beside it; alone
    // it would refuse the clip.
    const Unpacked u = unpack(R"({"format":"Vellomar-clip","ents":[{"cls":"Line","st":{"p2":{"__t":[3,4]},"extra":1}},{"cls":"Nope"}]})");
    ASSERT_EQ(u.ents.size(), 1u);
    // The row gave no id, which reads the same as an unusable one.
    EXPECT_EQ(u.ids[0], -1);
    EXPECT_EQ(u.base, (Pt{0, 0}));
    EXPECT_TRUE(u.dimscale_auto);
    // A missing scale stays unset and is not turned into 1, so a later step can tell that the clip
    // says nothing about it.
    EXPECT_FALSE(u.dimscale);
    EXPECT_FALSE(u.dim_layer);
    auto* l = static_cast<Line*>(u.ents[0].get());
    EXPECT_EQ(l->p2, (Pt{3, 4}));
    EXPECT_EQ(l->layer, "0");  // missing keys keep the defaults
}

TEST(Clip, ApplyScale) {
    Document src;
    src.add(make<Line>(Pt{0, 0}, Pt{10, 0}));
    src.dimscale = 10;
    const Unpacked u = unpack(pack(src, {1}));
    Document empty;
    // The last argument tells whether the drawing was empty before the paste. If it was, the
    // clip's scale of 10 is taken over as it is.
    EXPECT_TRUE(apply_scale(empty, u, true));
    EXPECT_EQ(empty.dimscale, 10);
    Document full;
    full.add(make<Line>(Pt{0, 0}, Pt{1000, 500}));
    EXPECT_TRUE(apply_scale(full, u, false));  // the automatic choice runs instead
    // The source's 10 is ignored because the drawing already held something. The 5 comes from the
    // drawing's own extent of 1000 x 500.
    EXPECT_EQ(full.dimscale, 5);
}

TEST(Clip, ApplyScaleAdoptsTheSourcesFlagOnlyInAnEmptyAutomaticDrawing) {
    // The src_ fields describe the clip, was_empty and doc_auto the target before the call, and
    // the last three what is expected: the returned value, the scale and the automatic flag.
    struct Case {
        const char* what;
        bool src_auto;
        double src_scale;
        bool was_empty;
        bool doc_auto;
        bool changed;
        double scale;
        bool flag;
    };
    // The pasted line is 10 mm long: the automatic choice gives 0.1 (10:1).
    const Case cases[] = {
        {"empty drawing takes scale and flag", false, 10, true, true, true, 10, false},
        {"same scale: flag taken, no change", false, 1, true, true, false, 1, false},
        {"drawing with a fixed scale keeps it", false, 10, true, false, false, 1, false},
        {"scale 0 in the clip: automatic choice", false, 0, true, true, true, 0.1, true},
        {"drawing that held entities: automatic choice", false, 10, false, true, true, 0.1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document src;
        src.add(make<Line>(Pt{0, 0}, Pt{10, 0}));
        src.dimscale = c.src_scale;
        src.dimscale_auto = c.src_auto;
        const Unpacked u = unpack(pack(src, {1}));
        Document doc;
        doc.dimscale_auto = c.doc_auto;
        // The entity is added before the scale is applied, as in a paste. The drawing can
        // therefore no longer show whether it was empty, which is why was_empty is passed in, and
        // the automatic choice has the 10 mm line to measure.
        doc.add(u.ents[0]);
        // The returned value speaks of the scale alone. In the second case the drawing stays at 1
        // and the result is false, although the automatic flag is switched off.
        EXPECT_EQ(apply_scale(doc, u, c.was_empty), c.changed);
        EXPECT_DOUBLE_EQ(doc.dimscale, c.scale);
        EXPECT_EQ(doc.dimscale_auto, c.flag);
    }
}

TEST(Clip, ToLocalAndEnsureLayers) {
    Document src;
    src.add(make<Line>(Pt{100, 50}, Pt{110, 50}));
    Unpacked u = unpack(pack(src, {1}));
    // The base of this clip is (100, 50), so the copies move by (-100, -50) and the line starts at
    // the origin.
    auto local = to_local(u);
    auto* l = static_cast<Line*>(local[0].get());
    EXPECT_EQ(l->p1, (Pt{0, 0}));
    EXPECT_EQ(l->p2, (Pt{10, 0}));
    // The move is made on copies. The unpacked entities keep their source coordinates, so one clip
    // can be pasted again or placed at the source.
    EXPECT_EQ(static_cast<Line*>(u.ents[0].get())->p1, (Pt{100, 50}));

    Unpacked v = unpack(
        R"({"format":"Vellomar-clip","ents":[{"cls":"Line"}],"layers":{"Z":{"color":0},"A":{"color":3,"linetype":"DASHED"},"B":{"color":999,"linetype":5},"C":{"color":"red","linetype":"x\n\u0000"},"0":{"color":1}}})");
    Document doc;
    // Unusable layer values are replaced one by one and do not refuse the clip: colours 0, 999 and
    // "red" become 7, and a linetype that is a number or holds control characters becomes
    // "Continuous". "DASHED" is a known name and is stored as "HIDDEN".
    ensure_layers(doc, v);
    EXPECT_EQ(*doc.layers.find("Z"), (Layer{"Z", 7, true, "Continuous"}));
    EXPECT_EQ(*doc.layers.find("A"), (Layer{"A", 3, true, "HIDDEN"}));
    EXPECT_EQ(*doc.layers.find("B"), (Layer{"B", 7, true, "Continuous"}));
    EXPECT_EQ(*doc.layers.find("C"), (Layer{"C", 7, true, "Continuous"}));
    EXPECT_EQ(doc.layers.find("0")->color, 7);  // existing layers never change
}

TEST(Clip, PastedDimensionsKeepOnlyLinksToPastedGeometry) {
    Document src;
    src.add(make<Line>(Pt{0, 0}, Pt{10, 0}));
    src.add(make<Line>(Pt{0, 5}, Pt{10, 5}));
    auto d = make<Dimension>(DimKind::Linear);
    d->p1 = {0, 0};
    d->p2 = {10, 0};
    d->assoc.set("p1", Binding{1, "p1"});
    d->assoc.set("p2", Binding{2, "p2"});
    src.add(d);
    Unpacked u = unpack(pack(src, {1, 3}));

    Document target;
    // The circles occupy ids 1 to 5, so the pasted entities get other ids than at the source. A
    // link left unchanged would then point at a circle instead of failing visibly.
    for (int i = 0; i < 5; ++i) target.add(make<Circle>());
    std::vector<EntityPtr> pasted = to_local(u);
    for (const EntityPtr& e : pasted) target.add(e);
    // The copies must be in the drawing before this call, since adding them is what gives them the
    // new ids that the source ids are mapped to.
    remap_links(pasted, paste_remap(u, pasted));
    auto* copy = static_cast<Dimension*>(pasted[1].get());
    ASSERT_EQ(copy->assoc.size(), 1u);
    EXPECT_EQ(*copy->assoc.find("p1"), (Binding{pasted[0]->id, "p1"}));

    // Rows without ids: nothing can be remapped, so no link may be left
    // pointing at unrelated entities of the target drawing.
    Unpacked anon = unpack(
        R"({"format":"Vellomar-clip","ents":[{"cls":"Line"},{"cls":"Dimension","st":{"assoc":{"p1":[1,"p1"]}}}]})");
    std::vector<EntityPtr> pasted2 = to_local(anon);
    for (const EntityPtr& e : pasted2) target.add(e);
    remap_links(pasted2, paste_remap(anon, pasted2));
    EXPECT_TRUE(static_cast<Dimension*>(pasted2[1].get())->assoc.empty());
}

TEST(Clip, ProbePastesFromAFileOrStandardInput) {
    const std::string example =
        R"({"format":"Vellomar-clip","version":1,"base":[5.0,2.0],"layers":{"0":{"color":7,"linetype":"Continuous"}},"dim_layer":"WYMIARY","dimscale":1.0,"dimscale_auto":true,"ents":[{"cls":"Line","id":1,"st":{"layer":"0","color":null,"linetype":null,"p1":{"__t":[5.0,2.0]},"p2":{"__t":[15.0,2.0]}}}]})";
    const std::string path = vm::test::binary_dir() + "/clip_probe_stdin.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the probe opens it.
    std::ofstream(path) << example;
    // The first form feeds the file through the shell to standard input, which "-" stands for, and
    // the second names the file. Both must give the same drawing.
    for (const std::string& args : {std::string(" clip - < ") + path, std::string(" clip ") + path}) {
        SCOPED_TRACE(args);
        const auto r = vm::test::run(vm::test::probe() + args);
        ASSERT_EQ(r.code, 0) << r.out;
        const auto j = nlohmann::json::parse(r.out);
        ASSERT_EQ(j["entities"].size(), 1u);
        EXPECT_EQ(j["entities"][0]["cls"], "Line");
        EXPECT_EQ(j["entities"][0]["st"]["p1"]["__t"], nlohmann::json({0.0, 0.0}));  // the base at the cursor
        EXPECT_EQ(j["entities"][0]["st"]["p2"]["__t"], nlohmann::json({10.0, 0.0}));
    }
    const auto at_source = nlohmann::json::parse(vm::test::run(vm::test::probe() + " clip --at-source " + path).out);
    EXPECT_EQ(at_source["entities"][0]["st"]["p1"]["__t"], nlohmann::json({5.0, 2.0}));
    // A foreign text is refused with the clipboard's message and no drawing.
    const auto bad = vm::test::run("echo '{\"format\":\"Other\"}' | " + vm::test::probe() + " clip - 2>&1");
    // The exit code of a shell pipeline is that of its last command, so this is the probe's code
    // and not that of echo.
    EXPECT_NE(bad.code, 0);
    EXPECT_NE(bad.out.find(kNoObjects), std::string::npos) << bad.out;
}

TEST(Clip, ValuesNestedWithoutEndAreRefusedWithoutACrash) {
    // 100 000 levels under a key the entity reader ignores, under the
    // layers and as the base: before, the walk for the largest number (or a
    // copy of the layers) overflowed the stack and the program died.
    const std::string deep = std::string(100000, '[') + "1e308" + std::string(100000, ']');
    const std::string line = R"({"cls":"Line","id":1,"st":{"layer":"0","p1":{"__t":[0.0,0.0]},"p2":{"__t":[1.0,0.0]}}})";
    const std::string texts[] = {
        R"({"format":"Vellomar-clip","version":1,"ents":[{"cls":"Line","id":1,"st":{"layer":"0","x":)" + deep + "}}]}",
        R"({"format":"Vellomar-clip","version":1,"layers":{"A":)" + deep + R"(},"ents":[)" + line + "]}",
        R"({"format":"Vellomar-clip","version":1,"ents":[)" + line + R"(],"base":)" + deep + "}",
    };
    for (const std::string& t : texts) EXPECT_EQ(clip_error(t), kNoObjects);
    // What a real state nests stays readable.
    const std::string ok = R"({"format":"Vellomar-clip","version":1,"ents":[{"cls":"Line","id":1,"st":{"layer":"0","x":)" +
                           std::string(40, '[') + std::string(40, ']') + "}}]}";
    // Forty levels under the same ignored key are accepted, so the refusals above come from the
    // depth and not from the key.
    EXPECT_EQ(unpack(ok).ents.size(), 1u);
}

TEST(Clip, ManyLayersPasteInTheirOrder) {
    // 100 000 layers (a plain parse took 19 s: the object's keys were
    // looked up by a walk); the time is in the clip benchmark.
    constexpr int n = 100000;
    std::string text = R"({"format":"Vellomar-clip","version":1,"layers":{)";
    for (int i = 0; i < n; ++i)
        text += (i ? ",\"L" : "\"L") + std::to_string(n - i) + R"(":{"color":)" + std::to_string(1 + i % 255) +
                R"(,"linetype":"Continuous"})";
    text += R"(},"ents":[{"cls":"Line","id":1,"st":{"layer":"L1","p1":{"__t":[0.0,0.0]},"p2":{"__t":[1.0,0.0]}}}]})";
    const Unpacked u = unpack(text);
    Document doc;
    ensure_layers(doc, u);
    // One more than the clip brings, because a new drawing already has layer "0", which takes the
    // first place in names.
    ASSERT_EQ(doc.layers.size(), static_cast<std::size_t>(n) + 1);
    const std::vector<std::string> names = doc.layers.names();
    // The names count down from L100000 to L1, so sorting by name or reading in reverse would put
    // a different layer here.
    EXPECT_EQ(names[1], "L" + std::to_string(n));
    EXPECT_EQ(names[n], "L1");
    // L1 is written last, with i = 99999; 99999 % 255 is 39, which makes its colour 40.
    EXPECT_EQ(doc.layers.find("L1")->color, 1 + (n - 1) % 255);
    // Copying them back lists each used layer once.
    for (int i = 1; i <= 3; ++i) {
        auto l = make<Line>(Pt{0, 0}, Pt{1.0 * i, 0});
        l->layer = "L" + std::to_string(i % 2 + 1);
        doc.add(l);
    }
    // The three lines use L2, L1 and L2. The ordered parser keeps the keys as written, whereas the
    // plain one sorts them and would show L1 first whatever pack did.
    const auto again = nlohmann::ordered_json::parse(pack(doc, {1, 2, 3}));
    ASSERT_EQ(again["layers"].size(), 2u);
    EXPECT_EQ(again["layers"].begin().key(), "L2");
}

// What a paste brings passes the door of a file read (core/model/intake.h):
// an entity beyond the drawing's range (a centre or radius of 1e308, a
// finite number no drawing can hold) is left out and counted, a clip of
// nothing else is refused with the range's message, as is a base point far
// off; a text longer than 1 MiB is cut at a character's start; a clip of
// more vertices than a read may bring is refused whole.
TEST(Clip, WhatAPasteBringsPassesTheDoorOfAFileRead) {
    const std::string head = R"({"format":"Vellomar-clip","version":1,"ents":[)";
    const std::string line = R"({"cls":"Line","id":1,"st":{"p1":{"__t":[0.0,0.0]},"p2":{"__t":[10.0,0.0]}}})";
    const std::string far_circle = R"({"cls":"Circle","id":2,"st":{"center":{"__t":[1e308,0.0]},"radius":5.0}})";
    const std::string huge_circle = R"({"cls":"Circle","id":3,"st":{"center":{"__t":[0.0,0.0]},"radius":1e308}})";
    const std::string out_of_range =
        "Obiekty w schowku leżą poza zakresem rysunku (dalej niż 1000 km od początku układu) — nie można ich wkleić.";

    const Unpacked u = unpack(head + line + "," + far_circle + "," + huge_circle + "]}");
    ASSERT_EQ(u.ents.size(), 1u);
    // The ids shrink together with the entities, so the two lists still match index by index after
    // rows are left out.
    EXPECT_EQ(u.ids, std::vector<int>{1});
    EXPECT_EQ(u.out_of_range, 2u);
    EXPECT_EQ(intake_note(u), " · pominięto 2 obj. poza zakresem rysunku");
    EXPECT_EQ(intake_note(unpack(head + line + "]}")), "");

    EXPECT_EQ(clip_error(head + far_circle + "," + huge_circle + "]}"), out_of_range);
    EXPECT_EQ(clip_error(head + line + R"(],"base":[2e9,0]})"), out_of_range);
    // The limit itself is still accepted: 1000 km is 1e9 mm, and both coordinates lie exactly on
    // it.
    EXPECT_EQ(unpack(head + line + R"(],"base":[1e9,-1e9]})").base, (Pt{1e9, -1e9}));

    // A text of 1 MiB and a bit, of two-byte letters: cut before the letter
    // that would be cut in two; a dimension's label alike.
    std::string letters = "a";
    while (letters.size() < (1u << 20) + 3) letters += "ż";
    const std::string text = R"({"cls":"Text","id":4,"st":{"text":")" + letters + R"(","height":5.0}})";
    const std::string dim = R"({"cls":"Dimension","id":5,"st":{"text":")" + letters + R"("}})";
    const Unpacked t = unpack(head + text + "," + dim + "]}");
    ASSERT_EQ(t.ents.size(), 2u);
    EXPECT_TRUE(t.texts_cut);
    // One "a" followed by two-byte letters puts each letter's first byte at an odd offset. A cut
    // at 1048576 bytes would split a letter, so one byte fewer is kept.
    EXPECT_EQ(static_cast<const Text&>(*t.ents[0]).text, letters.substr(0, (1u << 20) - 1));
    EXPECT_EQ(static_cast<const Dimension&>(*t.ents[1]).text.size(), (1u << 20) - 1);
    EXPECT_EQ(intake_note(t), " · teksty dłuższe niż 1 MB obcięte");

    // More rows than a read may bring entities: refused before one is made.
    std::string rows = head;
    // A row takes three bytes with its comma, so the text of more than two million rows is built
    // without repeated reallocation.
    rows.reserve(head.size() + 3 * (intake::MAX_ENTITIES + 1) + 2);
    // The "<=" gives one row more than the limit. Empty rows are enough, as the rows themselves
    // are counted; were they read first, the message would be that of a clip without objects.
    for (std::uint64_t i = 0; i <= intake::MAX_ENTITIES; ++i) rows += i ? ",{}" : "{}";
    rows += "]}";
    EXPECT_EQ(clip_error(rows),
              "W schowku jest więcej, niż rysunek może przyjąć naraz (limit 2 mln obiektów i 10 mln wierzchołków) — "
              "skopiuj i wklej mniejszą część.");
}
