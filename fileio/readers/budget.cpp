#include "fileio/readers/budget.h"

#include "core/geom/num.h"
#include "fileio/readers/import_common.h"
#include "fileio/readers/simple_report.h"

namespace vm::readers {

std::string Budget::note() const {
    std::string what;
    switch (spent_) {
        case Limit::None: return {};
        case Limit::Bytes: what = num::int_text(static_cast<long long>(MAX_BYTES >> 20)) + " MB danych"; break;
        case Limit::Vertices:
            what = num::int_text(static_cast<long long>(MAX_VERTICES / 1'000'000)) + " mln wierzchołków";
            break;
        case Limit::Entities:
            what = num::int_text(static_cast<long long>(MAX_ENTITIES / 1'000'000)) + " mln obiektów";
            break;
    }
    return "plik zbyt złożony — wczytano tylko początek rysunku (limit " + what + ")";
}

void note_budget(SimpleReport& rep) {
    if (const std::string n = rep.budget.note(); !n.empty()) rep.warnings.push_back(n);
    if (rep.budget.text_cut) rep.warnings.emplace_back(TEXT_CUT_NOTE);
}

std::string_view cut_text(std::string_view text, Budget& budget) {
    const std::string_view kept = intake::cut(text);
    if (kept.size() != text.size()) budget.text_cut = true;
    return kept;
}

void check_memory(std::uint64_t estimate) {
    if (estimate > Budget::MAX_MEMORY) too_large();
}

void too_large() {
    throw ReaderError("Plik jest zbyt duży: jego wczytanie zajęłoby ponad " +
                      num::int_text(static_cast<long long>(Budget::MAX_MEMORY >> 20)) + " MB pamięci.");
}

bool admit(Document& doc, SimpleReport& rep, const EntityPtr& e, std::string_view kind, std::uint64_t vertices) {
    if (!within_drawing(*e)) {
        rep.skipped.add(OBJECT_OUT_OF_RANGE);
        return false;
    }
    return admit_built(doc, rep, e, kind, vertices);
}

bool admit_built(Document& doc, SimpleReport& rep, const EntityPtr& e, std::string_view kind,
                 std::uint64_t vertices) {
    if ((vertices && !rep.budget.take_vertices(vertices)) || !rep.budget.take_entity()) return false;
    if (!doc.layers.contains(e->layer)) doc.ensure_layer(e->layer, 7);
    doc.add(e);
    if (!kind.empty()) rep.imported.add(kind);
    return true;
}

}  // namespace vm::readers
