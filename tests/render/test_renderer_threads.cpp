// The renderer on the GUI thread and on two worker threads at once, each
// with a renderer and a document of its own (as the thumbnail pool draws):
// every thread's pictures equal the one drawn alone.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <QFontMetricsF>

#include "core/edit/clip.h"
#include "core/model/document.h"
#include "core/services/parallel.h"
#include "render/fonts.h"
#include "render/renderer.h"
#include "support/paths.h"

using namespace vm;

namespace {

std::string sample_text() {
    std::ifstream f(test::source_dir() + "/tests/render/data/sample_drawing.json");
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::unique_ptr<Document> sample_document(const std::string& text) {
    const clip::Unpacked u = clip::unpack(text);
    auto doc = std::make_unique<Document>();
    clip::ensure_layers(*doc, u);
    for (const EntityPtr& e : u.ents) doc->add(e->clone());
    doc->notify();
    return doc;
}

// The sample drawing in both kinds of drawing, one after the other.
QImage picture(Renderer& r, const Document& doc, bool fast) {
    QImage img(480, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    RenderStyle st;
    st.bg = Qt::white;
    st.dark_bg = false;
    st.fast = fast;
    r.render_document(p, doc, QTransform(3.5, 0, 0, -3.5, 20, 280), st);
    return img;
}

}  // namespace

TEST(RendererThreads, ConcurrentRendersAgree) {
    const std::string text = sample_text();
    ASSERT_FALSE(text.empty());
    std::vector<QImage> want;
    {
        const auto doc = sample_document(text);
        Renderer r;
        want = {picture(r, *doc, false), picture(r, *doc, true)};
    }
    constexpr int ROUNDS = 8;
    std::vector<int> mismatches(3, 0);
    auto job = [&](int slot) {
        const auto doc = sample_document(text);  // each thread its own drawing
        Renderer r;
        for (int i = 0; i < ROUNDS; ++i) {
            if (i % 3 == 2) r.clear_cache();
            for (int fast = 0; fast < 2; ++fast)
                if (picture(r, *doc, fast != 0) != want[static_cast<std::size_t>(fast)]) ++mismatches[slot];
        }
    };
    std::thread a(job, 1);
    std::thread b(job, 2);
    job(0);
    a.join();
    b.join();
    EXPECT_EQ(mismatches, std::vector<int>({0, 0, 0}));
}

namespace {

// Texts of every kind of line the font services meet: plain Latin (shaped
// from the font's tables), Polish, lines Qt measures (Cyrillic, Greek, a
// tab, a letter the font lacks), several lines, bold and italic, two
// families and the default.
void fill_texts(Document& d, unsigned seed, int n) {
    std::mt19937 rng(seed);
    auto pick = [&](int k) { return std::uniform_int_distribution<int>(0, k - 1)(rng); };
    const char* words[] = {"AVATAR", "Płyta", "żółć", "Ø12 H7", "Wykręt", "Блок", "Δx=5", "a\tb", "Ỻ", "T.W.", "fi ff"};
    const char* families[] = {"", "DejaVu Sans", "Liberation Serif"};
    for (int i = 0; i < n; ++i) {
        auto t = make<Text>();
        t->pos = {static_cast<double>(pick(5000)), static_cast<double>(pick(5000))};
        t->height = 1.0 + pick(8);
        std::string line;
        const int k = 1 + pick(3);
        for (int w = 0; w < k; ++w) line += std::string(w ? (pick(4) ? " " : "\n") : "") + words[pick(11)] + std::to_string(i);
        t->text = line;
        t->rotation = pick(3) * 30.0;
        t->halign = static_cast<HAlign>(pick(3));
        t->font = families[pick(3)];
        t->bold = pick(2) == 0;
        t->italic = pick(2) == 0;
        d.add(t);
    }
}

bool same_bits(const Box& a, const Box& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// A drawing's text boxes worked out on every processor at once (the first
// view, the fit and the index of a drawing just read) are those of Qt's own
// measure on this thread, lines Qt measures itself included.
TEST(RendererThreads, TextBoxesWorkedOutOnManyThreadsAreQtsMeasure) {
    ASSERT_GE(parallel::processors(), 1u);
    constexpr int N = 40000;  // enough to be split among the processors
    Document split;
    fill_texts(split, 11, N);
    split.prime_boxes(Entity::Prime::WithTexts);
    for (const auto& e : split.entities) ASSERT_TRUE(e->bbox_known());

    Document measured;
    fill_texts(measured, 11, N);
    {
        const FontServices* real = font_services();
        ASSERT_NE(real, nullptr);
        // Qt's measure of each line here, on this thread, through no cache.
        struct QtMeasure final : FontServices {
            bool ready() const override { return true; }
            std::optional<double> text_width(std::string_view line, std::string_view family, bool bold,
                                             bool italic) const override {
                const QString s = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
                return QFontMetricsF(fonts::make_font(family, bold, italic)).horizontalAdvance(s) /
                       fonts::cap_height_px(family, bold, italic);
            }
            GlyphOutline glyph_outline(std::string_view, std::string_view, bool, bool, double) const override {
                return {};
            }
        };
        const ScopedFontServices use(std::make_shared<QtMeasure>());
        for (const auto& e : measured.entities) e->bbox();
    }
    int differ = 0;
    auto a = split.entities.begin();
    for (const auto& e : measured.entities) {
        if (!same_bits((*a)->bbox(), e->bbox()) && ++differ <= 5)
            ADD_FAILURE() << static_cast<const Text&>(*e).text;
        ++a;
    }
    EXPECT_EQ(differ, 0);
}
