// Small drawings and checkers shared by the sheet output tests: documents
// built in code, the page sizes of a PDF through pdfinfo and its words with
// their boxes through pdftotext -bbox (both from poppler-utils).
#pragma once

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/geom/num.h"
#include "core/model/dimension.h"
#include "core/model/document.h"
#include "core/model/entities.h"
#include "core/model/sheets.h"
#include "fileio/qt/sheet_paint.h"
#include "support/paths.h"
#include "support/process.h"

namespace vm::test {

// A closed rectangle w x h with its lower-left corner at (x, y).
inline EntityPtr rect(double x, double y, double w, double h) {
    return std::make_shared<Polyline>(
        std::vector<Vertex>{{x, y, 0.0}, {x + w, y, 0.0}, {x + w, y + h, 0.0}, {x, y + h, 0.0}}, true);
}

inline std::unique_ptr<Document> rect_doc(double w, double h) {
    auto doc = std::make_unique<Document>();
    doc->add(rect(0.0, 0.0, w, h));
    return doc;
}

// A sheet plan of a paper format as laid, with its drawing area.
inline sheets::SheetPlan sheet_plan(const std::string& fmt, bool landscape, double scale = 1.0) {
    const sheets::Paper* p = sheets::find_paper(fmt);
    sheets::SheetPlan plan;
    plan.fmt = fmt;
    plan.width = landscape ? p->height : p->width;
    plan.height = landscape ? p->width : p->height;
    plan.scale = scale;
    plan.area = sheets::drawing_area(plan.width, plan.height);
    return plan;
}

// The message of the error of type E that `fn` raises; empty when none.
template <class E>
std::string error_text(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const E& e) {
        return e.what();
    }
    return "";
}

// A fresh path in the build folder for one test's output file.
inline std::string out_path(const std::string& name) {
    const std::string dir = binary_dir() + "/sheet_out";
    std::filesystem::create_directories(dir);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = dir + "/" + info->test_suite_name() + "_" + info->name() + "_" + name;
    std::filesystem::remove_all(path);
    return path;
}

// Numbers printed by the checkers; the C locale may be the user's here.
inline double number(const std::string& s) { return num::parse_finite(s).value_or(-1.0); }

// Page sizes of a PDF in millimetres, in page order.
struct PageSize {
    double w = 0.0;
    double h = 0.0;
};
inline std::vector<PageSize> pdf_pages(const std::string& path) {
    const Ran r = run("pdfinfo -box -f 1 -l 1000 '" + path + "' 2>/dev/null");
    std::vector<PageSize> out;
    const std::regex re(R"(Page\s+\d+\s+MediaBox:\s+([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+))");
    const double k = 25.4 / 72.0;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back({(number((*it)[3]) - number((*it)[1])) * k, (number((*it)[4]) - number((*it)[2])) * k});
    return out;
}

inline std::string pdf_info(const std::string& path) { return run("pdfinfo '" + path + "' 2>/dev/null").out; }

// One word of a PDF page with its box in millimetres from the page's top-left
// corner.
struct Word {
    std::string text;
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
    double cy() const { return (y0 + y1) / 2.0; }
};
inline std::vector<Word> pdf_words(const std::string& path, int page = 1) {
    const std::string p = std::to_string(page);
    const Ran r = run("pdftotext -bbox -f " + p + " -l " + p + " '" + path + "' - 2>/dev/null");
    std::vector<Word> out;
    const std::regex re(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    const double k = 25.4 / 72.0;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back({(*it)[5], number((*it)[1]) * k, number((*it)[2]) * k, number((*it)[3]) * k,
                       number((*it)[4]) * k});
    return out;
}
// Descent of the furniture font of cap height h in sheet millimetres: a
// word's box from pdftotext ends this far below its baseline.
inline double descent_mm(const sheets::SheetSettings& st, double h, bool bold = false) {
    return QFontMetricsF(sheets::sheet_font(st.font_family, h, bold)).descent() / sheets::PX_MM;
}

// Words with this text, in page order.
inline std::vector<Word> find_words(const std::vector<Word>& words, const std::string& text) {
    std::vector<Word> out;
    for (const Word& w : words)
        if (w.text == text) out.push_back(w);
    return out;
}

}  // namespace vm::test
