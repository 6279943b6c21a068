// The fast plain-XML reader against the toolkit's stream reader: on every
// document it reads, the same element tree; every document it declines
// (malformed ones, a DTD, other encodings) is left to the stream reader, so
// the reader as a whole answers exactly as the stream reader, error
// messages and their lines included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fileio/qt/svg/svg_reader.h"
#include "fileio/readers/import_common.h"
#include "fileio/readers/svg/svg_xml.h"
#include "fuzz/svg_xml_fuzz_entry.h"
#include "support/corpus.h"
#include "support/paths.h"

namespace {

using namespace std::string_literals;
using vm::svg::parse_xml;
using vm::svg::parse_xml_stream;
using vm::svg::read_plain_xml;
using vm::svg::fuzz::dump;

// The stream reader's answer: the tree's dump, or "error: " and its message.
std::string stream_answer(const std::string& doc) {
    try {
        return dump(parse_xml_stream(doc, "t.svg").root());
    } catch (const vm::readers::ReaderError& e) {
        return std::string("error: ") + e.what();
    }
}

std::string reader_answer(const std::string& doc) {
    try {
        const vm::svg::SvgTree t = parse_xml(doc, "t.svg");
        return dump(t.root());
    } catch (const vm::readers::ReaderError& e) {
        return std::string("error: ") + e.what();
    }
}

constexpr int kEdits = 3000;

const std::string kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10mm">)";

// Documents the fast reader reads: the same tree as the stream reader.
TEST(SvgPlainXml, ReadsPlainDocumentsAsTheStreamReader) {
    const std::vector<std::string> docs{
        kSvg + "</svg>",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n" + kSvg + "<g/></svg>\n",
        "<?xml version='1.0' encoding='utf-8' ?><!-- a - comment -->\r\n<?xml-stylesheet href=\"a.css\"?>" + kSvg +
            "<?pi?></svg><!-- after --> \n",
        kSvg + "<text x='1' y=\"2\">\r\n a\rb &lt;&gt;&amp;&quot;&apos; &#65;&#x105;&#x1F600; żółć 😀</text></svg>",
        kSvg + "<text>a<![CDATA[<b> & ]] \r\n c]]>d<!-- x -->e<?p x?>f</text></svg>",
        kSvg + "<g a=\"x\ty\r\nz\rw\nv\" b='&#10;&#9;&#13;&#32;' c=\"'>\" d='\"'/></svg>",
        kSvg + "\n  <g>\n    <path d=\"M0 0\"/>\n  </g >\n  <g ></g\n>\n</svg>",
        R"(<s:svg xmlns:s="http://www.w3.org/2000/svg" xmlns:xl="http://www.w3.org/1999/xlink">)"
        R"(<s:use xl:href="#a" xml:space="preserve"/><use xmlns="" href="#b"/>)"
        R"(<g xmlns:i="urn:ink" i:label="L" i:x-y.z_="1"><i:thing/></g></s:svg>)",
        R"(<svg xmlns="http://www.w3.org/2000/svg"><a xmlns:p="urn:one"><b xmlns:p="urn:two" p:x="1"/></a>)"
        R"(<c xmlns:p="urn:three" xmlns:q="urn:four" p:x="1" q:x="2"/></svg>)",
        kSvg + "<text>\xF4\x8F\xBF\xBD \xEE\x80\x80 \xED\x9F\xBF</text></svg>",
    };
    for (const std::string& doc : docs) {
        SCOPED_TRACE(doc);
        const std::optional<vm::svg::SvgTree> fast = read_plain_xml(doc);
        ASSERT_TRUE(fast.has_value());
        EXPECT_EQ(dump(fast->root()), stream_answer(doc));
    }
}

// Documents the fast reader declines: the reader answers as the stream
// reader, whether that is an error (its message and line) or a tree.
TEST(SvgPlainXml, LeavesEverythingElseToTheStreamReader) {
    std::string laughs = "<!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    for (char c = 'b'; c <= 'h'; ++c) {
        laughs += std::string("<!ENTITY ") + c + " \"";
        for (int i = 0; i < 10; ++i) laughs += std::string("&") + static_cast<char>(c - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><svg><text>&h;</text></svg>";
    std::string deep = "<svg>";
    for (int i = 0; i < vm::svg::MAX_NESTING + 1; ++i) deep += "<g>";
    for (int i = 0; i < vm::svg::MAX_NESTING + 1; ++i) deep += "</g>";
    deep += "</svg>";
    std::string many = "<svg";
    for (std::size_t i = 0; i <= vm::svg::MAX_TAG_ATTRS; ++i) many += " a" + std::to_string(i) + "=\"1\"";
    many += "/>";
    const std::vector<std::string> docs{
        // Unclosed, crossed and cut-off tags.
        "",
        "  \n",
        kSvg,
        kSvg + "<g>\n</svg>",
        kSvg + "<g></h></svg>",
        kSvg + "</svg></svg>",
        kSvg + "<g",
        kSvg + "<g a=\"1\"",
        kSvg + "<g a=\"1></g></svg>",
        kSvg + "<g a=1/></svg>",
        kSvg + "<g a/></svg>",
        kSvg + "<g a=\"1\"b=\"2\"/></svg>",
        kSvg + "<g/ ></svg>",
        kSvg + "< g/></svg>",
        kSvg + "<1g/></svg>",
        kSvg + "</svg>\n<svg/>",
        "text" + kSvg + "</svg>",
        kSvg + "</svg>text",
        kSvg + "<g></g ",
        kSvg + "</ g></svg>",
        // Bad references and entities.
        kSvg + "<text>&foo;</text></svg>",
        kSvg + "<text>& a</text></svg>",
        kSvg + "<text>&#0;</text></svg>",
        kSvg + "<text>&#xD800;</text></svg>",
        kSvg + "<text>&#xFFFE;</text></svg>",
        kSvg + "<text>&#x110000;</text></svg>",
        kSvg + "<text>&#99999999999999;</text></svg>",
        kSvg + "<text>&#;</text></svg>",
        kSvg + "<text>&#X41;</text></svg>",
        kSvg + "<text>&#x;</text></svg>",
        kSvg + "<text>&#12a;</text></svg>",
        kSvg + "<text>&lt</text></svg>",
        kSvg + "<g a='&nbsp;'/></svg>",
        kSvg + "<g a='<'/></svg>",
        "&amp;" + kSvg,
        // A document type declaration: internal entities, an external one
        // (never fetched), the billion laughs.
        "<!DOCTYPE svg [<!ENTITY w \"world\">]>\n" + kSvg + "<text>&w;</text></svg>",
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">" +
            kSvg + "</svg>",
        "<!DOCTYPE svg [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><svg><text>&x;</text></svg>",
        laughs,
        // Bytes that are not UTF-8, and characters XML does not allow.
        kSvg + "<text>\xC3</text></svg>",
        kSvg + "<text>\x80</text></svg>",
        kSvg + "<text>\xC0\xAF</text></svg>",
        kSvg + "<text>\xE0\x80\xAF</text></svg>",
        kSvg + "<text>\xED\xA0\x80</text></svg>",
        kSvg + "<text>\xEF\xBF\xBE</text></svg>",
        kSvg + "<text>\xF4\x90\x80\x80</text></svg>",
        kSvg + "<text>\xFF</text></svg>",
        kSvg + "<text>a\x01</text></svg>",
        kSvg + "<g a='\x1F'/></svg>",
        kSvg + "<g a='\xE9t\xE9'/></svg>",
        kSvg + "<!-- \xC3 --></svg>",
        kSvg + "\xC3",
        kSvg + "<text>a\0b</text></svg>"s,
        // Other encodings, and byte order marks.
        "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>" + kSvg + "<text>\xB1\xEA</text></svg>",
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + kSvg + "</svg>",
        "\xFF\xFE<\0s\0v\0g\0/\0>\0"s,
        "\xEF\xBB\xBF\xEF\xBB\xBF" + kSvg + "</svg>",
        // Declarations out of their place or malformed.
        " <?xml version=\"1.0\"?>" + kSvg + "</svg>",
        kSvg + "<?xml version=\"1.0\"?></svg>",
        "<?xml version=\"1.1\"?>" + kSvg + "</svg>",
        "<?xml encoding=\"UTF-8\"?>" + kSvg + "</svg>",
        "<?xml version=\"1.0\" standalone=\"maybe\"?>" + kSvg + "</svg>",
        "<?xml version=\"1.0\"" + kSvg + "</svg>",
        "<?xml?>" + kSvg + "</svg>",
        kSvg + "<?XmL x?></svg>",
        kSvg + "<?p:q x?></svg>",
        kSvg + "<?pi</svg>",
        // Comments and CDATA sections.
        kSvg + "<!-- a -- b --></svg>",
        kSvg + "<!-- a ---></svg>",
        kSvg + "<!-- open</svg>",
        kSvg + "<![CDATA[ open</svg>",
        "<![CDATA[x]]>" + kSvg + "</svg>",
        kSvg + "<text>a]]>b</text></svg>",
        kSvg + "<!ELEMENT x ANY></svg>",
        kSvg + "<!foo></svg>",
        // Namespaces and repeated attributes.
        "<p:svg/>",
        kSvg + "<g q:a=\"1\"/></svg>",
        kSvg + "<g a=\"1\" a=\"2\"/></svg>",
        kSvg + "<g xmlns:p=\"u\" xmlns:q=\"u\" p:a=\"1\" q:a=\"2\"/></svg>",
        kSvg + "<g xmlns:p=\"\"/></svg>",
        kSvg + "<g xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"/></svg>",
        kSvg + "<xmlns:g/></svg>",
        kSvg + "<g xmlns:p=\"u&amp;v\" p:a=\"1\"/></svg>",
        kSvg + "<a:b:c xmlns:a=\"u\"/></svg>",
        kSvg + "<g :a=\"1\"/></svg>",
        kSvg + "<g xmlns:p=\"u\"/><p:x/></svg>",
        // Names outside ASCII, nesting past the cap, a crowded tag.
        kSvg + "<gż/></svg>",
        kSvg + "<g ą=\"1\"/></svg>",
        deep,
        many,
    };
    for (const std::string& doc : docs) {
        SCOPED_TRACE(doc);
        EXPECT_FALSE(read_plain_xml(doc).has_value());
        EXPECT_EQ(reader_answer(doc), stream_answer(doc));
    }
    // Read, but not an SVG drawing: the same refusal either way.
    const std::string html = "<?xml version=\"1.0\"?>\n<html/>";
    EXPECT_EQ(reader_answer(html), "error: Plik „t.svg” nie jest rysunkiem SVG (brak elementu „svg”).");
    EXPECT_EQ(reader_answer(html), stream_answer(html));
}

// The error messages of malformed files name the stream reader's line (a
// byte that is not UTF-8 is found while decoding, before any line is
// counted: line 1, as the stream reader has always said).
TEST(SvgPlainXml, MalformedFilesFailAtTheStreamReadersLine) {
    struct Bad {
        std::string in;
        std::string where;
    };
    for (const Bad& b : std::vector<Bad>{
             {kSvg + "\n<g>\n<text>&foo;</text>\n</g></svg>", "wierszu 3,"},
             {kSvg + "\n\n\n<text>\xC3(</text></svg>", "wierszu 1, kolumnie 2;"},
             {kSvg + "\n<g a=\"1\" a=\"2\"/>\n</svg>", "wierszu 2,"},
             {kSvg + "\n<!-- a -- b -->\n</svg>", "wierszu 2,"},
             {kSvg + "\n<g>\n\n</svg>", "wierszu 4,"},
         }) {
        const std::string answer = reader_answer(b.in);
        EXPECT_TRUE(answer.starts_with("error: Plik SVG „t.svg” jest uszkodzony: błędny zapis XML w ")) << answer;
        EXPECT_NE(answer.find(b.where), std::string::npos) << answer;
    }
}

// The plain-XML fuzz corpus: each input the fast reader reads gives the
// stream reader's tree, each it declines the stream reader's answer.
TEST(SvgPlainXml, FuzzCorpusAnswersAsTheStreamReader) {
    const std::filesystem::path dir = vm::test::source_dir() + "/fuzz/corpus/svg_xml";
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    EXPECT_GE(vm::test::run_corpus(dir, vm::svg::fuzz::run_xml), 10);
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        SCOPED_TRACE(item.path().filename().string());
        std::ifstream in(item.path(), std::ios::binary);
        const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(reader_answer(doc), stream_answer(doc));
    }
}

// Random edits of the corpus (bytes changed, XML's own characters put in,
// pieces cut out or doubled): the reader answers each as the stream reader.
TEST(SvgPlainXml, EditedCorpusAnswersAsTheStreamReader) {
    const std::filesystem::path dir = vm::test::source_dir() + "/fuzz/corpus/svg_xml";
    std::vector<std::string> docs;
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(item.path(), std::ios::binary);
        docs.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::sort(docs.begin(), docs.end());
    ASSERT_FALSE(docs.empty());
    const std::string_view marks = "<>&;/\"'=!?-[]#x:\r\n\t \xC3\x80\xEF";
    std::uint32_t seed = 7;
    auto rnd = [&seed](std::size_t n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::size_t>(seed >> 8) % n;
    };
    int read = 0;
    for (int i = 0; i < kEdits; ++i) {
        std::string doc = docs[rnd(docs.size())];
        for (int k = 1 + static_cast<int>(rnd(3)); k > 0 && !doc.empty(); --k) {
            const std::size_t at = rnd(doc.size());
            switch (rnd(4)) {
                case 0: doc[at] = static_cast<char>(rnd(256)); break;
                case 1: doc.insert(doc.begin() + static_cast<std::ptrdiff_t>(at), marks[rnd(marks.size())]); break;
                case 2: doc.erase(at, 1 + rnd(8)); break;
                default: doc.insert(at, doc.substr(rnd(doc.size()), 1 + rnd(24))); break;
            }
        }
        const std::string fast = reader_answer(doc), stream = stream_answer(doc);
        ASSERT_EQ(fast, stream) << doc;
        read += read_plain_xml(doc).has_value();
    }
    EXPECT_GT(read, kEdits / 50);  // enough of the edits leave a document plain
}

}  // namespace
