#include "fileio/qt/svg/svg_reader.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <vector>

#include "core/num.h"
#include "fileio/readers/import_common.h"

namespace vm::svg {

namespace {

constexpr auto kXlinkNs = u"http://www.w3.org/1999/xlink";
// Characters one file may bring through its own entities.
constexpr int kEntityExpansionLimit = 4096;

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

SvgNode parse_xml(std::string_view bytes, const std::string& path) {
    QXmlStreamReader xml(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    xml.setNamespaceProcessing(true);
    xml.setEntityExpansionLimit(kEntityExpansionLimit);
    SvgNode root;
    std::vector<SvgNode*> open;
    bool seen_root = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            SvgNode* node = nullptr;
            if (open.empty()) {
                if (seen_root) break;  // the reader reports the second root
                seen_root = true;
                node = &root;
            } else {
                if (static_cast<int>(open.size()) >= MAX_NESTING)
                    throw readers::ReaderError("Plik SVG " + shown(path) + " ma elementy zagnieżdżone głębiej niż " +
                                               num::int_text(MAX_NESTING) + " poziomów (wiersz " +
                                               num::int_text(xml.lineNumber()) + "); nie wczytano go.");
                open.back()->children.emplace_back();
                node = &open.back()->children.back();
            }
            node->name = utf8(xml.name());
            const QXmlStreamAttributes attrs = xml.attributes();
            node->attrs.reserve(static_cast<std::size_t>(attrs.size()));
            for (const QXmlStreamAttribute& a : attrs) {
                std::string key;
                if (a.namespaceUri() == kXlinkNs) {
                    key = "xlink:";
                    append_utf8(key, a.name());
                } else if (a.prefix().isEmpty()) {
                    key = utf8(a.name());
                } else {
                    key = utf8(a.qualifiedName());
                }
                node->attrs.emplace_back(std::move(key), utf8(a.value()));
            }
            open.push_back(node);
        } else if (token == QXmlStreamReader::EndElement) {
            if (!open.empty()) open.pop_back();
        } else if (token == QXmlStreamReader::Characters) {
            if (!open.empty()) append_utf8(open.back()->text, xml.text());
        }
    }
    if (xml.hasError())
        throw readers::ReaderError("Plik SVG " + shown(path) + " jest uszkodzony: błędny zapis XML w wierszu " +
                                   num::int_text(xml.lineNumber()) + ", kolumnie " +
                                   num::int_text(xml.columnNumber()) + "; nie wczytano go.");
    if (!seen_root || root.name != "svg")
        throw readers::ReaderError("Plik " + shown(path) + " nie jest rysunkiem SVG (brak elementu „svg”).");
    return root;
}

Imported import_svg_bytes(std::string_view bytes, const std::string& path) {
    return import_svg_tree(parse_xml(bytes, path), path);
}

Imported import_svg(const std::string& path) { return import_svg_bytes(readers::read_file_bytes(path), path); }

void install() {
    import_dispatch::install_reader(".svg", [](const std::string& path) {
        Imported r = import_svg(path);
        return import_dispatch::Imported{std::move(r.doc), std::move(r.report)};
    });
}

}  // namespace vm::svg
