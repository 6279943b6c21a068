// The probe's one JSON form of a drawing: what `import --json` prints reads
// back everywhere a drawing is read (render, clip, convert, stdin), with its
// underlays, dimension style and flags; and the selection export, the file
// name offered for it and the DXF version labels as the probe shows them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/paths.h"
#include "support/probe_json.h"
#include "support/process.h"

namespace {

using nlohmann::json;
using vm::test::probe;
using vm::test::probe_json;
using vm::test::run;

// Passes drawings through the probe's commands in chains, so that the output of one run becomes
// the input of the next, by pipe or by file. Small helpers write the inputs into one directory and
// read results back as bytes; files stay there after a run and are overwritten by the next. The
// checks compare whole outputs where two routes must agree, and single fields where the probe is
// meant to change something: ids, positions, layers or the spelling of a linetype. Refused input
// is checked by exit code and exact message.
std::string out_dir() {
    const std::string d = vm::test::binary_dir() + "/probe_drawing_json";
    std::filesystem::create_directories(d);
    return d;
}

// The stream is a temporary, closed at the end of its statement, so the file is complete before
// its path is returned. Callers rely on that when they nest this call inside a command string.
std::string write(const std::string& name, const std::string& text) {
    const std::string path = out_dir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A file that can't be opened gives an empty string, not an error, so two missing files would
// compare equal.
std::string bytes_of(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string plate_dxf() { return vm::test::source_dir() + "/examples/plate.dxf"; }

// A drawing in the import form with everything the form carries: a hidden
// layer with its own colour and linetype, a line and a dimension bound to it
// (under ids the paste renumbers), a dimension style, an underlay, flags.
const char* const kFull = R"({"summary":"x","dxf_version":"R2004","source_units":4,"dimscale":5.0,
"layers":[{"name":"0","color":7,"linetype":"Continuous","visible":true},
          {"name":"K","color":3,"linetype":"Dashed","visible":false},
          {"name":"WYM","color":4,"linetype":"Continuous","visible":true}],
"entities":[{"cls":"Line","id":7,"st":{"layer":"K","p1":{"__t":[5.0,2.0]},"p2":{"__t":[15.0,2.0]}}},
            {"cls":"Dimension","id":9,"st":{"layer":"WYM","p1":{"__t":[5.0,2.0]},"p2":{"__t":[15.0,2.0]},
             "assoc":{"p1":[7,"p1"],"p2":[7,"p2"]}}}],
"dim_layer":"WYM","dimscale_auto":false,"dim_style":{"text_h":5.0,"decimals":1},
"underlays":[{"path":"/nonexistent/podklad.png","x":1.0,"y":2.0,"width":50.0,"px_w":100,"px_h":50,
              "rotation":30.0,"opacity":0.25,"visible":false}],
"flags":{"style_from_file":true,"dims_in_file":true,"dimscale_from_file":true}})";

TEST(ProbeDrawingJson, ImportJsonPipesIntoRenderAsTheFileItself) {
    const std::string piped = out_dir() + "/piped.png";
    const std::string direct = out_dir() + "/direct.png";
    // The shell reports the exit code of the last command in a pipe, so a.code is that of render;
    // an import that failed shows up through render having nothing usable to read.
    const auto a =
        run(probe() + " import " + plate_dxf() + " --json | " + probe() + " render - " + piped + " --size 240x160");
    ASSERT_EQ(a.code, 0) << a.out;
    const json ja = json::parse(a.out);
    const json jb = probe_json("render " + plate_dxf() + " " + direct + " --size 240x160");
    // The two runs write to different paths, so the fields are compared by name and not as whole
    // objects.
    for (const char* key : {"width", "height", "scale", "view", "entities", "bg"}) EXPECT_EQ(ja[key], jb[key]) << key;
    EXPECT_EQ(ja["entities"], 12);
    // Must come before the comparison: it rules out that both images are missing and equal for
    // that reason.
    EXPECT_FALSE(bytes_of(piped).empty());
    EXPECT_EQ(bytes_of(piped), bytes_of(direct));
}

TEST(ProbeDrawingJson, ClipTakesTheImportFormAsACopyOfTheWholeDrawing) {
    const json imported = probe_json("import " + plate_dxf() + " --json --no-fonts");
    const std::string path = write("plate_import.json", imported.dump());
    const json at_source = probe_json("clip --at-source " + path);
    EXPECT_EQ(at_source["summary"], "Wklejono 12 obiektów");
    // With --at-source nothing is moved, and the ids must match too, since whole entities are
    // compared.
    EXPECT_EQ(at_source["entities"], imported["entities"]);

    // Pasted at the cursor: the lower-left corner of the drawing's box at the
    // origin, links following the renumbered ids.
    const json line = probe_json("clip " + write("line.json", R"({"entities":[{"cls":"Line","id":4,"st":{)"
                                                              R"("p1":{"__t":[5.0,2.0]},"p2":{"__t":[15.0,3.0]}}}]})"));
    ASSERT_EQ(line["entities"].size(), 1u);
    // The box of the line from (5,2) to (15,3) has its lower-left corner at (5,2); subtracting it
    // gives (0,0) and (10,1).
    EXPECT_EQ(line["entities"][0]["st"]["p1"]["__t"], json({0.0, 0.0}));
    EXPECT_EQ(line["entities"][0]["st"]["p2"]["__t"], json({10.0, 1.0}));
    const json full = probe_json("clip " + write("full.json", kFull));
    ASSERT_EQ(full["entities"].size(), 2u);
    EXPECT_EQ(full["entities"][0]["id"], 1);
    // The line's id 7 becomes 1, so both links of the dimension must change from 7 to 1. The
    // braces build an object whose values are arrays: a list starting with the number 1 can't be
    // taken for a key and value.
    EXPECT_EQ(full["entities"][1]["st"]["assoc"], json({{"p1", {1, "p1"}}, {"p2", {1, "p2"}}}));
}

TEST(ProbeDrawingJson, ImportFormReadsBackWithEverythingItCarries) {
    const std::string first = out_dir() + "/full_1.json";
    const std::string second = out_dir() + "/full_2.json";
    // The input isn't yet in the form the probe writes: it has its own summary, ids 7 and 9 and
    // the spelling Dashed. This first conversion settles those, which is why the later byte
    // comparison starts from its output and not from kFull.
    const json w = probe_json("convert " + write("full_in.json", kFull) + " " + first);
    EXPECT_EQ(w["entities"], 2);
    const json j = json::parse(bytes_of(first));
    EXPECT_EQ(j["summary"], "Zapisano 2 obiektów");
    EXPECT_EQ(j["dxf_version"], "R2004");
    EXPECT_EQ(j["source_units"], 4);
    EXPECT_EQ(j["dimscale"], 5.0);
    ASSERT_EQ(j["layers"].size(), 3u);
    // The linetype comes back under its canonical name, while the layer's colour and hidden state
    // are kept.
    EXPECT_EQ(j["layers"][1], json({{"name", "K"}, {"color", 3}, {"linetype", "HIDDEN"}, {"visible", false}}));
    ASSERT_EQ(j["entities"].size(), 2u);
    EXPECT_EQ(j["entities"][0]["id"], 1);
    EXPECT_EQ(j["entities"][1]["st"]["assoc"], json({{"p1", {1, "p1"}}, {"p2", {1, "p2"}}}));
    EXPECT_EQ(j["dim_layer"], "WYM");
    EXPECT_EQ(j["dimscale_auto"], false);
    EXPECT_EQ(j["dim_style"]["text_h"], 5.0);
    EXPECT_EQ(j["dim_style"]["decimals"], 1);
    EXPECT_EQ(j["dim_style"]["arrow"], 3.0);  // the default for a field not given
    ASSERT_EQ(j["underlays"].size(), 1u);
    // The image doesn't exist at this path; the reference must survive the conversion all the
    // same.
    EXPECT_EQ(j["underlays"][0]["path"], "/nonexistent/podklad.png");
    EXPECT_EQ(j["underlays"][0]["rotation"], 30.0);
    EXPECT_EQ(j["underlays"][0]["visible"], false);
    EXPECT_EQ(j["flags"], json({{"style_from_file", true}, {"dims_in_file", true}, {"dimscale_from_file", true}}));
    // The form is a fixed point: written again from what was read, it is the same text.
    probe_json("convert " + first + " " + second);
    EXPECT_EQ(bytes_of(first), bytes_of(second));

    // Keys of the import form, old ones first in their old order.
    const auto ordered = nlohmann::ordered_json::parse(bytes_of(first));
    // Collected from ordered_json, which keeps the order of the text; plain json sorts its keys
    // and would hide a change of order.
    std::vector<std::string> keys;
    for (const auto& [k, v] : ordered.items()) keys.push_back(k);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"summary", "dxf_version", "source_units", "dimscale", "layers", "entities",
                                        "dim_layer", "dimscale_auto", "dim_style", "underlays", "flags"}));
}

TEST(ProbeDrawingJson, BadDrawingFormsAreRefusedWithTheFieldNamed) {
    struct Case {
        const char* text;
        const char* message;
    };
    // A value of the wrong type is reported under its own key, even inside a layer: a name of 3, a
    // colour of "red". A layer with no name, or with a value of the right type that isn't allowed,
    // such as colour 300 or linetype ByLayer, is reported under the list, „layers”. A bad entity,
    // a missing entity list and text that isn't JSON share the clipboard message, which names no
    // field.
    const Case cases[] = {
        {R"({"entities":5})", "Błędny rysunek JSON: pole „entities”."},
        {R"({"entities":[],"layers":"0"})", "Błędny rysunek JSON: pole „layers”."},
        {R"({"entities":[],"layers":[{"name":3}]})", "Błędny rysunek JSON: pole „name”."},
        {R"({"entities":[],"layers":[{"color":3}]})", "Błędny rysunek JSON: pole „layers”."},
        {R"({"entities":[],"layers":[{"name":"A","color":"red"}]})", "Błędny rysunek JSON: pole „color”."},
        {R"({"entities":[],"layers":[{"name":"A","color":300}]})", "Błędny rysunek JSON: pole „layers”."},
        {R"({"entities":[],"layers":[{"name":"A","linetype":5}]})", "Błędny rysunek JSON: pole „linetype”."},
        {R"({"entities":[],"layers":[{"name":"A","linetype":"ByLayer"}]})", "Błędny rysunek JSON: pole „layers”."},
        {R"({"entities":[],"dim_style":5})", "Błędny rysunek JSON: pole „dim_style”."},
        {R"({"entities":[],"dimscale":-1})", "Błędny rysunek JSON: pole „dimscale”."},
        {R"({"entities":[],"flags":[]})", "Błędny rysunek JSON: pole „flags”."},
        {R"({"entities":[],"flags":{"dims_in_file":1}})", "Błędny rysunek JSON: pole „dims_in_file”."},
        {R"({"entities":[],"underlays":[{"x":1}]})", "Błędny rysunek JSON: pole „underlays”."},
        {R"({"entities":[],"source_units":1.5})", "Błędny rysunek JSON: pole „source_units”."},
        {R"({"entities":[],"dxf_version":2010})", "Błędny rysunek JSON: pole „dxf_version”."},
        {R"({"entities":[{"cls":"Line","st":{"p1":"x"}}]})", "W schowku nie ma obiektów Vellomar."},
        {R"({"a":1})", "W schowku nie ma obiektów Vellomar."},
        {"not json", "W schowku nie ma obiektów Vellomar."},
    };
    const std::string png = out_dir() + "/bad.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = write("bad.json", c.text);
        // The drawing arrives on stdin, and stderr is merged into the captured text, so the
        // comparison also fails if anything is printed besides the message.
        const auto r = run(probe() + " render - " + png + " < " + path + " 2>&1");
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, std::string(c.message) + "\n");
    }
    // A drawing without entities is a drawing all the same.
    const json empty = probe_json("render - " + png + " < " + write("empty.json", R"({"entities":[]})"));
    // In render's answer this key is a number of entities, not the list it is in the drawing form.
    EXPECT_EQ(empty["entities"], 0);
}

// A line of 170 x 0 and a polyline box of 12.25 x 5 on layer K, a text.
const char* const kSelection = R"({"format":"Vellomar-clip","version":1,"layers":{"K":{"color":3}},"ents":[
{"cls":"Line","id":1,"st":{"layer":"K","p1":{"__t":[10.0,20.0]},"p2":{"__t":[180.0,20.0]}}},
{"cls":"Polyline","id":2,"st":{"layer":"K","vertices":[[10,20,0],[22.25,20,0],[22.25,25,0],[10,25,0]],"closed":true}},
{"cls":"Text","id":3,"st":{"text":"OPIS","pos":{"__t":[10.0,130.0]},"height":5.0}}]})";

TEST(ProbeDrawingJson, SelectionExportAndItsFileName) {
    const std::string in = write("selection.json", kSelection);
    struct NameCase {
        const char* args;
        const char* name;
    };
    // Texts don't count towards the size unless --all is given: the line and the polyline span 170
    // x 5, while the line with the text spans y from 20 to 130 + 5, so 115. Sizes have one decimal
    // after a comma, and 12.25 becomes 12,2. A part name replaces the size altogether: Ø turns
    // into fi, × into x, spaces into underscores, and brackets are dropped.
    const NameCase names[] = {
        {"", "Detal_170x5"},
        {" --ids 2", "Detal_12,2x5"},
        {" --ids 1,3 --all", "Detal_170x115"},
        {" --part 'Płyta Ø10 (A) × 2'", "Płyta_fi10_A_x_2"},
    };
    for (const NameCase& c : names) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(probe_json("suggest-name " + in + c.args)["name"], c.name);
    }

    const std::string out = out_dir() + "/selection.dxf";
    json r = probe_json("export-selection " + in + " " + out + " --ids 1,3");
    // Two ids are asked for but one object is written, since id 3 is a text and --all isn't given.
    EXPECT_EQ(r["count"], 1);
    EXPECT_EQ(r["version"], "R2010");
    json back = probe_json("import " + out + " --json --no-fonts");
    ASSERT_EQ(back["entities"].size(), 1u);
    // By default the export puts the line on layer 0 instead of K and moves its lower-left corner
    // to the origin.
    EXPECT_EQ(back["entities"][0]["st"]["layer"], "0");
    EXPECT_EQ(back["entities"][0]["st"]["p1"]["__t"], json({0.0, 0.0}));

    // The same two ids with the defaults switched off: the text is included, layer K is kept and
    // the line stays at (10,20). The version is given as 2000 and reported as R2000. This
    // overwrites the file of the first export, which has been read back by now.
    r = probe_json("export-selection " + in + " " + out + " --ids 1,3 --at-source --all --own-layers --version 2000");
    EXPECT_EQ(r["count"], 2);
    EXPECT_EQ(r["version"], "R2000");
    back = probe_json("import " + out + " --json --no-fonts");
    EXPECT_EQ(back["dxf_version"], "R2000");
    ASSERT_EQ(back["entities"].size(), 2u);
    EXPECT_EQ(back["entities"][0]["st"]["layer"], "K");
    EXPECT_EQ(back["entities"][0]["st"]["p1"]["__t"], json({10.0, 20.0}));

    // The selection is a single text, so nothing is left after filtering. That is an error with
    // code 2, whereas the malformed id list below is a usage error with code 1.
    const auto nothing = run(probe() + " export-selection " + in + " " + out + " --ids 3 2>&1");
    EXPECT_EQ(nothing.code, 2);
    EXPECT_EQ(nothing.out, "Brak obiektów do zapisania (zaznaczenie zawiera tylko wymiary/teksty?)\n");
    EXPECT_EQ(run(probe() + " export-selection " + in + " " + out + " --ids 1,x 2>/dev/null").code, 1);
}

TEST(ProbeDrawingJson, DxfVersionLabels) {
    const json all = probe_json("dxf-versions");
    EXPECT_EQ(all["default"], "R2010");
    ASSERT_EQ(all["versions"].size(), 7u);
    EXPECT_EQ(all["versions"][0], json({{"code", "R12"},
                                        {"label", "R12"},
                                        {"acad", "AC1009"},
                                        {"version_label", "DXF R12"},
                                        {"hint",
                                         "starsze sterowniki laserów/plotery — elipsy zapisane jako łuki, bez "
                                         "jednostek w nagłówku"}}));
    // Index 4 is the entry whose hint carries the default mark, so it has to agree with the
    // default R2010 checked above.
    EXPECT_EQ(all["versions"][4]["hint"], "programy CAD 2010–2012 (domyślna)");

    const json some = probe_json("dxf-versions R2013 AC1027 AC1014 AC1099");
    // Answers come in the order of the arguments, one for each, unknown codes included.
    ASSERT_EQ(some.size(), 4u);
    EXPECT_EQ(
        some[0],
        json(
            {{"code", "R2013"}, {"version_label", "DXF 2013"}, {"offered", true}, {"hint", "programy CAD 2013–2017"}}));
    EXPECT_EQ(some[1]["version_label"], "DXF 2013");
    // AC1027 gets the same label as R2013 but isn't offered, although R2013 is: the flag depends
    // on the spelling passed in, not on the version it stands for.
    EXPECT_EQ(some[1]["offered"], false);
    EXPECT_EQ(some[2]["version_label"], "DXF 14");
    // A code with no known version isn't refused; the label falls back to the code itself after
    // DXF.
    EXPECT_EQ(some[3]["version_label"], "DXF AC1099");
}

}  // namespace
