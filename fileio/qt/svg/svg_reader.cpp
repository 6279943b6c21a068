#include "fileio/qt/svg/svg_reader.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/geom/num.h"
#include "core/services/read_progress.h"
#include "fileio/readers/import_common.h"
#include "fileio/readers/svg/svg_xml.h"

namespace vm::svg {

namespace {

constexpr auto kXlinkNs = u"http://www.w3.org/1999/xlink";
// Characters one file may bring through its own entities.
constexpr int kEntityExpansionLimit = 4096;
constexpr std::size_t kFeedBytes = std::size_t{1} << 20;

std::string shown(const std::string& path) { return "„" + path + "”"; }

// Appends the UTF-8 form of s: plain ASCII (nearly every name, number and
// path of a drawing) byte by byte, anything else through the toolkit. The
// toolkit's own round trip made three allocations per string.
void append_utf8(std::string& out, QStringView s) {
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    bool ascii = true;
    for (qsizetype i = 0; i < n && ascii; ++i) ascii = p[i] < 0x80;
    if (!ascii) {
        const QByteArray b = s.toUtf8();
        out.append(b.constData(), static_cast<std::size_t>(b.size()));
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n));
    for (qsizetype i = 0; i < n; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>(p[i]);
}

std::string utf8(QStringView s) {
    std::string out;
    append_utf8(out, s);
    return out;
}

}  // namespace

SvgTree parse_xml_stream(std::string_view bytes, const std::string& path) {
    // The bytes go to the stream reader a piece at a time, as it asks for
    // more: given the whole file it decodes all of it into one buffer twice
    // the file's size, fresh memory that costs page faults; a piece's
    // buffer is reused for the next one. The tokens, and the line of an
    // error, are the same either way.
    QXmlStreamReader xml;
    std::size_t fed = 0;
    auto feed = [&] {
        // A piece asked for is a seam of the read too: one element's long
        // path data alone may take many pieces.
        if (fed > 0) read_progress::fraction(XML_SHARE * static_cast<double>(fed) / static_cast<double>(bytes.size()));
        const std::size_t n = std::min(kFeedBytes, bytes.size() - fed);
        xml.addData(QByteArray(bytes.data() + fed, static_cast<qsizetype>(n)));
        fed += n;
    };
    feed();
    xml.setNamespaceProcessing(true);
    xml.setEntityExpansionLimit(kEntityExpansionLimit);
    SvgTreeBuilder tree;
    tree.expect_bytes(bytes.size());
    std::string key, value;  // reused for every attribute
    bool seen_root = false;
    std::string root_name;
    unsigned elements = 0;
    while (true) {
        if (xml.atEnd()) {
            if (fed < bytes.size() && xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                feed();
            } else {
                break;
            }
        }
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (tree.depth() == 0) {
                if (seen_root) break;  // the reader reports the second root
                seen_root = true;
                root_name = utf8(xml.name());
            } else if (static_cast<int>(tree.depth()) >= MAX_NESTING) {
                throw readers::ReaderError("Plik SVG " + shown(path) + " ma elementy zagnieżdżone głębiej niż " +
                                           num::int_text(MAX_NESTING) + " poziomów (wiersz " +
                                           num::int_text(xml.lineNumber()) + "); nie wczytano go.");
            }
            key.clear();
            append_utf8(key, xml.name());
            tree.open(key);
            if ((++elements & 4095u) == 0 && !bytes.empty())
                read_progress::fraction(XML_SHARE * static_cast<double>(xml.characterOffset()) / bytes.size());
            const QXmlStreamAttributes attrs = xml.attributes();
            for (const QXmlStreamAttribute& a : attrs) {
                key.clear();
                if (a.namespaceUri() == kXlinkNs) {
                    key = "xlink:";
                    append_utf8(key, a.name());
                } else if (a.prefix().isEmpty()) {
                    append_utf8(key, a.name());
                } else {
                    append_utf8(key, a.qualifiedName());
                }
                value.clear();
                append_utf8(value, a.value());
                tree.attr(key, value);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            tree.close();
        } else if (token == QXmlStreamReader::Characters) {
            value.clear();
            append_utf8(value, xml.text());
            tree.text(value);
        }
    }
    if (xml.hasError())
        throw readers::ReaderError("Plik SVG " + shown(path) + " jest uszkodzony: błędny zapis XML w wierszu " +
                                   num::int_text(xml.lineNumber()) + ", kolumnie " +
                                   num::int_text(xml.columnNumber()) + "; nie wczytano go.");
    if (!seen_root || root_name != "svg")
        throw readers::ReaderError("Plik " + shown(path) + " nie jest rysunkiem SVG (brak elementu „svg”).");
    return tree.finish();
}

SvgTree parse_xml(std::string_view bytes, const std::string& path) {
    // Plain files (nearly all) are read in place by the fast reader; it
    // declines everything else, and every fault, so that the stream reader
    // reads those and has the last word on each error and its line.
    if (std::optional<SvgTree> tree = read_plain_xml(bytes)) {
        if (tree->root().name != "svg")
            throw readers::ReaderError("Plik " + shown(path) + " nie jest rysunkiem SVG (brak elementu „svg”).");
        return std::move(*tree);
    }
    return parse_xml_stream(bytes, path);
}

Imported import_svg_bytes(std::string_view bytes, const std::string& path) {
    return import_svg_tree(parse_xml(bytes, path).root(), path);
}

Imported import_svg(const std::string& path) { return import_svg_bytes(readers::read_file_bytes(path), path); }

void install() {
    import_dispatch::install_reader(".svg", [](const std::string& path) {
        Imported r = import_svg(path);
        return import_dispatch::Imported{std::move(r.doc), std::move(r.report)};
    });
}

}  // namespace vm::svg
