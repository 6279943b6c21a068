#include "fileio/readers/budget.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/geom/num.h"
#include "core/services/read_progress.h"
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

void check_lines(std::string_view text, std::uint64_t max_moves) {
    if (text.size() <= max_moves) return;
    if (static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) > max_moves) too_large();
}

void check_file_lines(const std::string& path, std::uint64_t max_moves) {
    namespace fs = std::filesystem;
    const fs::path p(std::u8string(path.begin(), path.end()));
    std::error_code ec;
    const auto st = fs::status(p, ec);
    // Only a regular file: a pipe would wait for a writer.
    if (ec || !fs::is_regular_file(st)) return;
    const std::uintmax_t size = fs::file_size(p, ec);
    if (ec || size <= max_moves) return;
    std::ifstream in(p, std::ios::binary);
    std::vector<char> piece(std::size_t{1} << 20);
    std::uint64_t lines = 0;
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
        const auto n = static_cast<std::size_t>(in.gcount());
        read_progress::check();
        lines += static_cast<std::uint64_t>(std::count(piece.data(), piece.data() + n, '\n'));
        if (lines > max_moves) too_large();
        if (n < piece.size()) break;
    }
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
    // The door every entity passes: a read asked to stop ends here too,
    // also where a reader builds its drawing after the file's last byte.
    if ((rep.budget.entities() & 4095) == 0) read_progress::check();
    if (!doc.layers.contains(e->layer)) doc.ensure_layer(e->layer, 7);
    doc.add(e);
    if (!kind.empty()) rep.imported.add(kind);
    return true;
}

}  // namespace vm::readers
