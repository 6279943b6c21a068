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
            node->name = xml.name().toString().toStdString();
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                std::string key;
                if (a.namespaceUri() == kXlinkNs) key = "xlink:" + a.name().toString().toStdString();
                else if (a.prefix().isEmpty()) key = a.name().toString().toStdString();
                else key = a.qualifiedName().toString().toStdString();
                node->attrs.emplace_back(std::move(key), a.value().toString().toStdString());
            }
            open.push_back(node);
        } else if (token == QXmlStreamReader::EndElement) {
            if (!open.empty()) open.pop_back();
        } else if (token == QXmlStreamReader::Characters) {
            if (!open.empty()) open.back()->text += xml.text().toString().toStdString();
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
